#pragma once
// What every export does: the check with its findings dialog and retry, the Excel check, the install
// step, the menu mode, the silent survey, the reports and the test dialogs.
#include "EnvMenu.h"
#include "Installs.h"
#include "Precondition.h"
#include "Ui.h"

namespace hostprobe {

class T_Hostprobe {
public:
    // Surveys the workstation at once (the environment is read when the object is made).
    T_Hostprobe(Workstation& ws, Ui& ui);

    // Gives the base folder to the menu and to every prerequisite.
    void setBaseFolder(const std::string& baseFolder);

    bool check(std::string_view conditions, std::string_view productNames, int mode);
    bool excelCheck(const std::string& programFolder, int mode);
    bool installStep(std::string_view prerequisites, std::string_view productNames, int mode, int variant);
    bool menuMode();
    bool silentSurvey(std::string_view conditions, std::string_view prerequisites,
                      std::string_view productNames, bool silent);

    std::string environmentReport() const;
    void showEnvironmentReport();
    void testMessage(std::string_view codes, std::string_view productNames, int mode, int kind);
    // Removes installer information whose product has left the uninstall list.
    void uninstallInfoClean();

    static MessageDialog dotNet46Message();
    static MessageDialog menuAbortedMessage();
    static MessageDialog menuCompletedMessage();
    // The page "詳細を確認する" opens; a setting of the library, with a default.
    std::string dotNet46InfoUrl() const;

    T_Precondition& precondition() { return precondition_; }
    T_Installs& installs() { return installs_; }

private:
    enum class Outcome { Retry, Continue, Fail };
    Outcome showResult(const std::string& failed, std::string_view productNames, int mode);
    void enableDotNet35(bool wait);

    Workstation& ws_;
    Ui& ui_;
    std::string baseFolder_;
    T_EnvMenu menu_;
    T_Precondition precondition_;
    T_Installs installs_;
};

} // namespace hostprobe
