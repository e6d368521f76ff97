#pragma once
// The inspection-state icons. The image index is the inspection state: 0 "－", 1 "検査済", 2 "指摘あり".
// One list serves the whole process; every window shares it and none frees it.

#include <QIcon>
#include <QList>

#include <cstdint>

namespace veritan {

// The process-wide list of the three state icons (16 x 16), built on first use from the built-in resources.
const QList<QIcon>& GetStateImages();

// The icon of one state; an empty icon for a value outside 0 to 2.
QIcon stateIcon(std::uint8_t state);

} // namespace veritan
