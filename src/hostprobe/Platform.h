#pragma once
// The workstation and user interface an export works with: the real ones on Windows; elsewhere a
// described workstation and a scripted user interface named by the environment (for tests).
#include "Ui.h"
#include "Workstation.h"

#include <memory>

namespace hostprobe {

struct Platform {
    std::unique_ptr<Workstation> workstation;
    std::unique_ptr<Ui> ui;
};

// parentWindow becomes the owner of every dialog (may be null).
Platform makePlatform(void* parentWindow);

} // namespace hostprobe
