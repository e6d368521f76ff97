#pragma once
// Condition codes: each code's test against the survey, its finding and its remedy.
#include "PreconditionInfo.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hostprobe {

// Codes are always taken in this order; other characters are ignored.
inline constexpr std::string_view kConditionOrder = "0HCIJ23456789BDGKLAEFMN";

// The codes of a condition string, once each, in canonical order.
std::string normaliseConditions(std::string_view conditions);
// The number shown for a code: its 1-based position in the canonical order, two digits.
std::string conditionNumber(char code);
// E, F, M and N only warn: the user may continue past them.
bool isWarning(char code);
bool allWarnings(std::string_view codes);
// The product names given by a caller, split at ";" (empty parts dropped).
std::vector<std::string> productNameList(std::string_view names);

class T_Precondition {
public:
    explicit T_Precondition(Workstation& ws);

    // Re-surveys the workstation.
    void refresh();
    bool isMet(char code);
    // Failed codes of a condition string with the dropping rules applied (2 over 3 and 4, M over N).
    std::string failedCodes(std::string_view conditions);

    std::vector<std::string> finding(char code) const;
    std::vector<std::string> remedy(char code, std::string_view productNames) const;
    // K and L are told by their own message and get no table row.
    static bool hasRow(char code) { return code != 'K' && code != 'L'; }

    T_Precondition_Info& info() { return *info_; }
    const T_Precondition_Info& info() const { return *info_; }

    // Called (at most once per evaluation) when the Windows version could not be read.
    std::function<void(const std::string& message)> onWindowsVersionError;

private:
    bool windowsTest(char code);
    std::optional<std::pair<unsigned, unsigned>> registryWindowsVersion() const;

    std::unique_ptr<T_Precondition_Info> info_;
    bool versionErrorShown_ = false;
};

} // namespace hostprobe
