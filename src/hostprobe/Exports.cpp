// The flat interface. Every export makes its objects, does its work and frees them; no exception
// leaves the library (a failure inside counts as a failed check).
#define HOSTPROBE_BUILDING
#include "HostprobeApi.h"

#include "HostprobeCore.h"
#include "Platform.h"
#include "Text.h"

#include <cstring>
#include <mutex>

using namespace hostprobe;

namespace {

// result() turns every true into this all-bits-set value and every false into kFailure, so an
// export built on a bool never returns anything but these two.
constexpr int32_t kSuccess = -1;
constexpr int32_t kFailure = 0;

int32_t result(bool ok) {
    return ok ? kSuccess : kFailure;
}

// All incoming C strings pass through here before they reach T_Hostprobe, so the conversion from
// the caller's code page is done in one place.
std::string in(const char* s) {
    return fromSystem(s);
}

// Runs one export's work with a fresh platform and T_Hostprobe; any exception is a failure.
template <typename F>
auto guarded(HostprobeWindow window, const std::string& baseFolder, F&& work,
             decltype(work(std::declval<T_Hostprobe&>())) onFailure) {
    // Building the platform and the probe inside the try means a throw from makePlatform or
    // setBaseFolder also ends in onFailure. The probe holds references into the platform, which is
    // declared first and therefore destroyed after it. Because onFailure has the type that work
    // returns, a lambda returning int32_t takes an int32_t fallback and one returning std::string
    // an empty string.
    try {
        auto platform = makePlatform(window);
        T_Hostprobe probe(*platform.workstation, *platform.ui);
        probe.setBaseFolder(baseFolder);
        return work(probe);
    } catch (...) {
        // Every exception is swallowed here, so a caller cannot tell a thrown error from a check
        // that returned false.
        return onFailure;
    }
}

// The buffer needs text.size() + 1 bytes: "AB" copies 3 bytes and returns 2. An empty text writes
// nothing, not even a zero, and returns 0. A null buffer only yields the length.
int32_t copyOut(const std::string& text, char* buffer) {
    if (buffer && !text.empty())
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return int32_t(text.size());
}

// The && short-circuits, so installStep runs only after check has passed, on the same probe and
// with the same names and mode.
int32_t envSetting(HostprobeWindow w, const char* base, const char* conditions, const char* prerequisites,
                   const char* names, int mode, int variant) {
    return guarded(
        w, in(base),
        [&](T_Hostprobe& p) {
            return result(p.check(in(conditions), in(names), mode) &&
                          p.installStep(in(prerequisites), in(names), mode, variant));
        },
        kFailure);
}

// These strings back the pointers returned by OB_Install_Check and OB_Install_Files. The mutex
// serialises those two exports, so one thread cannot overwrite a text while another thread's call
// is still filling it.
std::mutex resultTexts;
std::string installCheckText, installFilesText;

} // namespace

extern "C" {

// This is envSetting with mode 0 and variant 2. JQ_Env_Setting_AI differs only in using mode 2.
int32_t HOSTPROBE_CALL ZU_Env_Setting(HostprobeWindow w, const char* base, const char* conditions,
                                      const char* prerequisites, const char* names) {
    return envSetting(w, base, conditions, prerequisites, names, 0, 2);
}

// The prerequisites argument is ignored. Only the check runs, with the same mode 0 as
// ZU_Env_Setting.
int32_t HOSTPROBE_CALL ZU_Env_PreSetting(HostprobeWindow w, const char* base, const char* conditions,
                                         const char*, const char* names) {
    return guarded(
        w, in(base), [&](T_Hostprobe& p) { return result(p.check(in(conditions), in(names), 0)); }, kFailure);
}

// The flag is ignored and no base folder is set. The mode differs from Qtr_Excel_Check's, 0
// instead of 7.
int32_t HOSTPROBE_CALL ZU_Env_Excel_Check(HostprobeWindow w, const char* folder, int32_t) {
    return guarded(
        w, "", [&](T_Hostprobe& p) { return result(p.excelCheck(in(folder), 0)); }, kFailure);
}

// Only the base folder is passed on; menuMode gets everything else from the probe itself.
int32_t HOSTPROBE_CALL JQ_Env_Setting_EM(HostprobeWindow w, const char* base) {
    return guarded(
        w, in(base), [&](T_Hostprobe& p) { return result(p.menuMode()); }, kFailure);
}

int32_t HOSTPROBE_CALL JQ_Env_Setting_AI(HostprobeWindow w, const char* base, const char* conditions,
                                         const char* prerequisites, const char* names) {
    return envSetting(w, base, conditions, prerequisites, names, 2, 2);
}

// No product names are given, so check and installStep both see an empty names string.
int32_t HOSTPROBE_CALL JQ_Env_Setting_AU(HostprobeWindow w, const char* base, const char* conditions,
                                         const char* prerequisites) {
    return envSetting(w, base, conditions, prerequisites, "", 3, 1);
}

// KV_Env_Setting_2 below does exactly the same. The caller's variant goes to installStep
// unchanged.
int32_t HOSTPROBE_CALL KV_Env_Setting(HostprobeWindow w, const char* base, const char* conditions,
                                      const char* prerequisites, const char* names, int32_t variant) {
    return envSetting(w, base, conditions, prerequisites, names, 5, variant);
}

int32_t HOSTPROBE_CALL KV_Env_Setting_2(HostprobeWindow w, const char* base, const char* conditions,
                                        const char* prerequisites, const char* names, int32_t variant) {
    return envSetting(w, base, conditions, prerequisites, names, 5, variant);
}

// Any nonzero silent counts as true. No base folder is set for the survey.
int32_t HOSTPROBE_CALL YT_Env_Check(HostprobeWindow w, const char* conditions, const char* prerequisites,
                                    const char* names, int32_t silent) {
    return guarded(
        w, "",
        [&](T_Hostprobe& p) {
            return result(p.silentSurvey(in(conditions), in(prerequisites), in(names), silent != 0));
        },
        kFailure);
}

// This returns the raw Excel code, not -1 or 0, and falls back to 0 when anything throws.
int32_t HOSTPROBE_CALL YT_Excel_TypeEx(void) {
    return guarded(
        nullptr, "", [](T_Hostprobe& p) { return int32_t(p.precondition().info().excel.code); }, 0);
}

int32_t HOSTPROBE_CALL Qtr_Precondition(HostprobeWindow w, const char* conditions, const char* names) {
    return guarded(
        w, "", [&](T_Hostprobe& p) { return result(p.check(in(conditions), in(names), 7)); }, kFailure);
}

int32_t HOSTPROBE_CALL Qtr_Installs(HostprobeWindow w, const char* base, const char* prerequisites,
                                    const char* names) {
    return guarded(
        w, in(base),
        [&](T_Hostprobe& p) { return result(p.installStep(in(prerequisites), in(names), 7, 2)); }, kFailure);
}

int32_t HOSTPROBE_CALL Qtr_Excel_Check(HostprobeWindow w, const char* folder, int32_t) {
    return guarded(
        w, "", [&](T_Hostprobe& p) { return result(p.excelCheck(in(folder), 7)); }, kFailure);
}

int32_t HOSTPROBE_CALL OB_Precondition(HostprobeWindow w, const char* conditions, const char* names) {
    return guarded(
        w, "", [&](T_Hostprobe& p) { return result(p.check(in(conditions), in(names), 1)); }, kFailure);
}

// The lock is held across the whole probe run, so this call and OB_Install_Files wait for each
// other.
const char* HOSTPROBE_CALL OB_Install_Check(const char* prerequisites) {
    std::lock_guard lock(resultTexts);
    installCheckText = guarded(
        nullptr, "", [&](T_Hostprobe& p) { return toSystem(p.installs().missing(in(prerequisites))); },
        std::string());
    return installCheckText.c_str();
}

// The text is local, so this variant takes no lock and keeps no state between calls.
int32_t HOSTPROBE_CALL OB_Install_Check2(const char* prerequisites, char* buffer) {
    const auto text = guarded(
        nullptr, "", [&](T_Hostprobe& p) { return toSystem(p.installs().missing(in(prerequisites))); },
        std::string());
    return copyOut(text, buffer);
}

const char* HOSTPROBE_CALL OB_Install_Files(const char* prerequisites) {
    std::lock_guard lock(resultTexts);
    installFilesText = guarded(
        nullptr, "", [&](T_Hostprobe& p) { return toSystem(p.installs().installerFiles(in(prerequisites))); },
        std::string());
    return installFilesText.c_str();
}

int32_t HOSTPROBE_CALL OB_Install_Files2(const char* prerequisites, char* buffer) {
    const auto text = guarded(
        nullptr, "", [&](T_Hostprobe& p) { return toSystem(p.installs().installerFiles(in(prerequisites))); },
        std::string());
    return copyOut(text, buffer);
}

// Unlike envSetting, there is no check first: installStep runs at once with mode 1, variant 1, no
// names and no window.
int32_t HOSTPROBE_CALL OB_Install(const char* base, const char* prerequisites) {
    return guarded(
        nullptr, in(base), [&](T_Hostprobe& p) { return result(p.installStep(in(prerequisites), "", 1, 1)); },
        kFailure);
}

// Neither argument is read; the result is always success.
int32_t HOSTPROBE_CALL OB_PIA2010_Check(void*, void*) {
    return kSuccess;
}

void HOSTPROBE_CALL IS_UnInstallInfoClean(void) {
    guarded(
        nullptr, "",
        [](T_Hostprobe& p) {
            p.uninstallInfoClean();
            return 0;
        },
        0);
}

// On any failure this reads 0, the same as a version whose major number is 0.
int32_t HOSTPROBE_CALL GetOpenGL_MjVer(void) {
    return guarded(
        nullptr, "", [](T_Hostprobe& p) { return int32_t(p.precondition().info().glMajor); }, 0);
}

int32_t HOSTPROBE_CALL GetOpenGL_MiVer(void) {
    return guarded(
        nullptr, "", [](T_Hostprobe& p) { return int32_t(p.precondition().info().glMinor); }, 0);
}

void HOSTPROBE_CALL Test_Precondition_Info(void) {
    guarded(
        nullptr, "",
        [](T_Hostprobe& p) {
            p.showEnvironmentReport();
            return 0;
        },
        0);
}

void HOSTPROBE_CALL Test_Message(HostprobeWindow w, const char* base, const char* codes, const char* names,
                                 int32_t mode, int32_t kind) {
    guarded(
        w, in(base),
        [&](T_Hostprobe& p) {
            p.testMessage(in(codes), in(names), mode, kind);
            return 0;
        },
        0);
}

} // extern "C"
