/*
 * Builds the Windows platform: a Win32Workstation, and a Win32Ui owned by the given parent window
 * handle.
 */
#include "Platform.h"
#include "Win32Ui.h"
#include "Win32Workstation.h"

namespace hostprobe {

Platform makePlatform(void* parentWindow) {
    Platform p;
    p.workstation = std::make_unique<Win32Workstation>();
    p.ui = std::make_unique<Win32Ui>(static_cast<HWND>(parentWindow));
    return p;
}

} // namespace hostprobe
