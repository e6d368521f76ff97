// Without Windows there is no workstation to survey: the library answers for the workstation described
// in the file that HOSTPROBE_WORKSTATION names, takes the user's answers from HOSTPROBE_UI_SCRIPT and
// appends what it would have shown to HOSTPROBE_UI_TRANSCRIPT.
#include "DescribedWorkstation.h"
#include "Platform.h"
#include "ScriptedUi.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace hostprobe {

namespace {
std::string readAll(const char* path) {
    if (!path || !*path)
        return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

Platform makePlatform(void*) {
    Platform p;
    p.workstation = std::make_unique<DescribedWorkstation>(readAll(std::getenv("HOSTPROBE_WORKSTATION")));
    auto ui = std::make_unique<ScriptedUi>(readAll(std::getenv("HOSTPROBE_UI_SCRIPT")));
    if (const char* out = std::getenv("HOSTPROBE_UI_TRANSCRIPT"); out && *out) {
        const std::string path = out;
        ui->onShown = [path](const std::string& entry) {
            std::ofstream(path, std::ios::app | std::ios::binary) << entry << "\n\n";
        };
    }
    p.ui = std::move(ui);
    return p;
}

} // namespace hostprobe
