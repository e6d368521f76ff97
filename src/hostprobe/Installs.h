#pragma once
// Prerequisite installers: which apply, which are installed, and running them from the medium.
#include "Precondition.h"
#include "Ui.h"

#include <memory>
#include <string>
#include <vector>

namespace hostprobe {

// Prerequisite codes, in the order they are looked at and installed.
inline constexpr std::string_view kPrerequisiteOrder = "BAHFGIJKLM";

struct T_Install_Base_Info {
    std::string subfolder;
    std::string installerFiles; // names separated by ";"
    std::string normalParameters;
    std::string unattendedParameters;
    std::string displayName;
    double sizeMb = 0;
    double minutes = 0;
};

class T_Install_Info {
public:
    explicit T_Install_Info(char code) : code(code) {}
    virtual ~T_Install_Info() = default;

    virtual void fillBaseInfo(T_Install_Base_Info& base, const T_Precondition_Info& env) const = 0;
    virtual bool applies(const T_Precondition_Info& env) const = 0;
    virtual bool isInstalled(const T_Precondition_Info& env) const = 0;
    bool isMissing() const { return env && applies(*env) && !isInstalled(*env); }

    // Fills the base information and finds the program and command lines on the medium.
    void prepare(const T_Precondition_Info& environment, const std::string& baseFolder);

    const char code;
    T_Install_Base_Info base;
    std::string installerPaths; // subfolder + "\" + file + ";" for every installer file
    std::string program;
    std::string normalCommandLine;
    std::string unattendedCommandLine;
    const T_Precondition_Info* env = nullptr;
};

class T_Installs {
public:
    T_Installs();

    void setBaseFolder(const T_Precondition_Info& env, const std::string& baseFolder);
    // The codes of the string that are missing, in prerequisite order, each once.
    std::string missing(std::string_view codes) const;
    // The installer paths of the given codes, in the given order, joined.
    std::string installerFiles(std::string_view codes) const;
    const T_Install_Info* find(char code) const;

    // Content of the confirmation; nullopt when nothing is to be asked.
    std::optional<InstallConfirmDialog> confirmDialog(std::string_view productNames, int mode,
                                                      std::string_view missingCodes) const;
    bool confirm(Ui& ui, std::string_view productNames, int mode, std::string_view missingCodes) const;
    // Runs each installer in turn, waiting for it (normal or unattended parameters).
    void install(Ui& ui, Workstation& ws, std::string_view codes, bool unattended) const;
    // Runs the installers under the progress dialog, which can stop the ones not yet started.
    void installWithProgress(Ui& ui, Workstation& ws, std::string_view codes) const;

    MessageDialog failureMessage(int mode, std::string_view codes) const;
    void showFailure(Ui& ui, int mode, bool silent, std::string_view codes) const;
    static MessageDialog notReadyMessage(std::string_view productNames);
    static void showNotReady(Ui& ui, std::string_view productNames, bool silent);

    // The bar's timer interval for an estimated time: a hundredth of it, at least 1 ms.
    static unsigned timerInterval(double minutes);

private:
    void runInstaller(Ui& ui, Workstation& ws, const T_Install_Info& info, bool unattended) const;

    std::vector<std::unique_ptr<T_Install_Info>> infos_;
};

} // namespace hostprobe
