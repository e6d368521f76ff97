#pragma once
// Content of the findings dialog, the notice after "スキップ" and the text that "保 存" writes.
#include "Precondition.h"
#include "Ui.h"

#include <optional>

namespace hostprobe {

// Caller modes 4 to 7 retry, unless .NET 3.5 (code A) failed.
bool isRetryMode(int mode, std::string_view failed);

PreconditionDialog buildPreconditionDialog(const T_Precondition& precondition, std::string_view failed,
                                           std::string_view productNames, int mode);

// The information shown when the dialog was left with "スキップ"; nullopt when none is due.
std::optional<std::string> skipNotice(std::string_view failed, std::string_view productNames, int mode);

} // namespace hostprobe
