/*
 * Describes each installable prerequisite and runs the missing ones. Each T_Install_Info subclass
 * is keyed by one letter and supplies its table row (subfolder, installer files, parameters,
 * display name, size, minutes). It also says whether it applies to this Windows and Excel, and how
 * to tell from files, registry or MSI state that it is installed. prepare, called for each through
 * setBaseFolder, turns the row into a program and two command lines under the base folder.
 * T_Installs keeps the fixed list, reports missing letters, builds the confirmation, failure and
 * not-ready dialogs, and runs installers on a worker thread while the Ui keeps pumping.
 */
#include "Installs.h"

#include "Text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace hostprobe {

namespace {

// An unreadable version, as for a missing file, counts as too old.
bool fileAtLeast(const T_Precondition_Info& env, const std::string& path, FileVersion minimum) {
    const auto v = env.workstation().fileVersion(path);
    return v && *v >= minimum;
}

// Every named file must reach the minimum. An empty folder path fails at once rather than joining
// names to nothing.
bool filesAtLeast(const T_Precondition_Info& env, const std::string& folder,
                  const std::vector<const char*>& names, FileVersion minimum) {
    if (folder.empty())
        return false;
    for (const auto* n : names)
        if (!fileAtLeast(env, pathJoin(folder, n), minimum))
            return false;
    return true;
}

std::optional<std::string> machineString(const T_Precondition_Info& env, const std::string& key,
                                         const char* name) {
    return env.workstation().regString(Hive::Machine, RegView::Default, key, name);
}

const std::vector<const char*> kRuntime2010{"mfc100.dll", "msvcp100.dll", "msvcr100.dll", "mfc100jpn.dll"};
const std::vector<const char*> kRuntime2012{"mfc110.dll", "msvcp110.dll", "msvcr110.dll", "mfc110jpn.dll"};
const FileVersion k2010{10, 0, 40219, 1};
const FileVersion k2012{11, 0, 51106, 1};
const char* const kVstoKey = "SOFTWARE\\Microsoft\\VSTO Runtime Setup\\";

// The runtime counts as installed when the machine key v4R holds a Version of at least 10.0.40303;
// an absent value means not installed.
bool vstoRuntimeInstalled(const T_Precondition_Info& env) {
    const auto v = machineString(env, std::string(kVstoKey) + "v4R", "Version");
    return v && versionAtLeast(*v, "10.0.40303");
}

// The Excel code range is inclusive at both ends.
bool excelForVsto(const T_Precondition_Info& env) {
    return env.excel.code >= 12032 && env.excel.code <= 16064;
}

// One class per prerequisite, as the table of each gives it.
#define HP_BASE(sub, files, unattended, name, mb, min)                                                       \
    void fillBaseInfo(T_Install_Base_Info& b, const T_Precondition_Info&) const override {                   \
        b = T_Install_Base_Info{sub, files, "", unattended, name, mb, min};                                  \
    }

// Always applies, and counts as installed when the shared bdeadmin.exe under Program Files is at
// least 5.2.0.2. Like every HP_BASE row, it leaves the string before the unattended parameters
// empty.
class T_BDE_Info : public T_Install_Info {
public:
    T_BDE_Info() : T_Install_Info('B') {}
    HP_BASE("BDE", "bde.exe;", "-z \"lp0=\"s\"\"", "BDE 5.2", 11.66, 1.2)
    bool applies(const T_Precondition_Info&) const override { return true; }
    bool isInstalled(const T_Precondition_Info& env) const override {
        return fileAtLeast(
            env, pathJoin(env.os.programFilesFolder, "Common Files\\Borland Shared\\BDE\\bdeadmin.exe"),
            {5, 2, 0, 2});
    }
};

// Applies from atLeastWorkstation(6, 0) on, and counts as installed when all four 2010 runtime
// DLLs reach 10.0.40219.1.
class T_VS2010CP_Info : public T_Install_Info {
public:
    T_VS2010CP_Info() : T_Install_Info('A') {}
    HP_BASE("VS\\2010CP", "vcredist_x86.exe;", "/q /norestart", "Visual C++ 2010 Redistributable (32bit)",
            4.76, 0.5)
    bool applies(const T_Precondition_Info& env) const override { return env.atLeastWorkstation(6, 0); }
    bool isInstalled(const T_Precondition_Info& env) const override {
        // The 32-bit runtime lives in the 32-bit system folder, whichever process asks.
        return filesAtLeast(env, env.os.system32Folder, kRuntime2010, k2010);
    }
};

// The installer, name and size follow the Windows bitness. On 64-bit Windows the DLLs are looked
// for in the native system folder, otherwise in the 32-bit one.
class T_VS2012CP_Info : public T_Install_Info {
public:
    T_VS2012CP_Info() : T_Install_Info('H') {}
    void fillBaseInfo(T_Install_Base_Info& b, const T_Precondition_Info& env) const override {
        const bool x64 = env.windows.is64;
        b = {"VS\\2012CP",
             x64 ? "vcredist_x64.exe;" : "vcredist_x86.exe;",
             "",
             "/q /norestart",
             x64 ? "Visual C++ 2012 Redistributable (64bit)" : "Visual C++ 2012 Redistributable (32bit)",
             x64 ? 6.87 : 6.26,
             0.5};
    }
    bool applies(const T_Precondition_Info& env) const override { return env.atLeastWorkstation(6, 0); }
    bool isInstalled(const T_Precondition_Info& env) const override {
        return filesAtLeast(env, env.windows.is64 ? env.os.nativeSystemFolder : env.os.system32Folder,
                            kRuntime2012, k2012);
    }
};

// Applies only within the Excel range accepted by excelForVsto, like the language pack below.
class T_VSTO4_Info : public T_Install_Info {
public:
    T_VSTO4_Info() : T_Install_Info('F') {}
    HP_BASE("VSTO", "vstor_redist.exe", "/q /norestart", "VSTO4.0 Runtime", 38.1, 3.0)
    bool applies(const T_Precondition_Info& env) const override { return excelForVsto(env); }
    bool isInstalled(const T_Precondition_Info& env) const override { return vstoRuntimeInstalled(env); }
};

class T_VSTO4LP_Info : public T_Install_Info {
public:
    T_VSTO4LP_Info() : T_Install_Info('G') {}
    void fillBaseInfo(T_Install_Base_Info& b, const T_Precondition_Info& env) const override {
        b = {"VSTO",
             env.windows.is64 ? "vstor40_LP_x64_jpn.exe;" : "vstor40_LP_x86_jpn.exe;",
             "",
             "/q",
             "VSTO4.0 LanguagePack",
             0.5,
             0.3};
    }
    bool applies(const T_Precondition_Info& env) const override { return excelForVsto(env); }
    bool isInstalled(const T_Precondition_Info& env) const override {
        // The language pack installs over the runtime; without the runtime it is not asked for yet.
        if (!vstoRuntimeInstalled(env))
            return true;
        // The language pack's own key, v4R_1041, must reach the same version the runtime needs.
        const auto v = machineString(env, std::string(kVstoKey) + "v4R_1041", "Version");
        return v && versionAtLeast(*v, "10.0.40303");
    }
};

// Counts as installed when any subfolder exists under the Speech Platform folder, whatever its
// name or contents.
class T_SpeechPlatform_Info : public T_Install_Info {
public:
    T_SpeechPlatform_Info() : T_Install_Info('I') {}
    HP_BASE("SpeechPlatform", "X86_SpeechPlatformRuntime.msi", "", "Speech Platform Runtime", 4.9, 1.0)
    bool applies(const T_Precondition_Info&) const override { return true; }
    bool isInstalled(const T_Precondition_Info& env) const override {
        return !env.workstation()
                    .subFolders(pathJoin(env.os.programFilesFolder,
                                         "Common Files\\Microsoft Shared\\Speech\\Platform"))
                    .empty();
    }
};

// Counts as installed when a token folder matches TTS_MS_ja-JP_Haruka_*, so any suffix passes.
class T_SpeechPlatformVoice_Info : public T_Install_Info {
public:
    T_SpeechPlatformVoice_Info() : T_Install_Info('J') {}
    HP_BASE("SpeechPlatform", "MSSpeech_TTS_ja-JP_Haruka.msi", "", "Speech Text to Speech Voice", 16.0, 1.0)
    bool applies(const T_Precondition_Info&) const override { return true; }
    bool isInstalled(const T_Precondition_Info& env) const override {
        const auto folders = env.workstation().subFolders(
            pathJoin(env.os.programFilesFolder, "Common Files\\Microsoft Shared\\Speech\\Tokens"));
        return std::any_of(folders.begin(), folders.end(),
                           [](const std::string& n) { return wildcardMatch("TTS_MS_ja-JP_Haruka_*", n); });
    }
};

class T_VS2008CP_Info : public T_Install_Info {
public:
    T_VS2008CP_Info() : T_Install_Info('K') {}
    void fillBaseInfo(T_Install_Base_Info& b, const T_Precondition_Info& env) const override {
        const bool x64 = env.windows.is64;
        b = {"VS\\2008CP",
             x64 ? "vcredist_x64.exe;" : "vcredist_x86.exe;",
             "",
             "/q /norestart",
             x64 ? "Visual C++ 2008 Redistributable (64bit)" : "Visual C++ 2008 Redistributable (32bit)",
             x64 ? 4.96 : 4.27,
             0.5};
    }
    bool applies(const T_Precondition_Info& env) const override { return env.atLeastWorkstation(6, 0); }
    // Without msi.dll in the system folder there is no MSI state to ask, so the runtime counts as
    // missing. Otherwise the product code for the Windows bitness must report state 5.
    bool isInstalled(const T_Precondition_Info& env) const override {
        if (!env.workstation().fileExists(pathJoin(env.os.systemFolder, "msi.dll")))
            return false;
        const auto state =
            env.workstation().msiProductState(env.windows.is64 ? "{5FCE6D76-F5DC-37AB-B2B8-22AB8CEDB1D4}"
                                                               : "{9BE518E6-ECC6-35A9-88E4-87755C07200F}");
        return state && *state == 5;
    }
};

class T_VS2010CP_x64_Info : public T_Install_Info {
public:
    T_VS2010CP_x64_Info() : T_Install_Info('L') {}
    HP_BASE("VS\\2010CP", "vcredist_x64.exe;", "/q /norestart", "Visual C++ 2010 Redistributable (64bit)",
            5.41, 0.5)
    bool applies(const T_Precondition_Info& env) const override { return env.atLeastWorkstation(6, 0); }
    // On 32-bit Windows the 64-bit runtime counts as installed, so the DLL check runs only on
    // 64-bit Windows.
    bool isInstalled(const T_Precondition_Info& env) const override {
        return !env.windows.is64 || filesAtLeast(env, env.os.nativeSystemFolder, kRuntime2010, k2010);
    }
};

class T_VS2017CP_Info : public T_Install_Info {
public:
    T_VS2017CP_Info() : T_Install_Info('M') {}
    HP_BASE("VS\\2017CP", "vc_redist.x86.exe;", "/q /norestart", "Visual C++ 2017 Redistributable (32bit)",
            13.8, 1.0)
    bool applies(const T_Precondition_Info& env) const override { return env.atLeastWorkstation(6, 1); }
    bool isInstalled(const T_Precondition_Info& env) const override {
        // The 32-bit runtime registers in the 32-bit view ("WOW6432Node" of a 64-bit Windows), read as
        // such by the 32- and the 64-bit library alike.
        const std::string key = "SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x86";
        const auto& ws = env.workstation();
        // An explicit Installed of 0 fails at once; an absent value leaves the decision to the
        // version.
        const auto installed = ws.regInt(Hive::Machine, RegView::View32, key, "Installed");
        if (installed && *installed == 0)
            return false;
        auto version = trim(ws.regString(Hive::Machine, RegView::View32, key, "Version").value_or(""));
        // The runtime writes its version as "v14.16.27012.06".
        if (!version.empty() && (version[0] == 'v' || version[0] == 'V'))
            version.erase(0, 1);
        // For example, "v14.16.27012.06" loses its v and is compared with 14.15.26706.0. An empty
        // or absent version counts as missing.
        return !version.empty() && versionAtLeast(version, "14.15.26706.0");
    }
};

#undef HP_BASE

} // namespace

// Records the environment, fills the row, and resolves the first installer file under baseFolder
// into a program and two command lines. Every output is cleared first, so a failed lookup leaves
// program empty, which runInstaller skips.
void T_Install_Info::prepare(const T_Precondition_Info& environment, const std::string& baseFolder) {
    env = &environment;
    fillBaseInfo(base, environment);
    installerPaths.clear();
    // Each installer file gets the subfolder in front: VS\\2010CP and vcredist_x64.exe give
    // VS\\2010CP\\vcredist_x64.exe;.
    for (const auto& file : split(base.installerFiles, ';'))
        installerPaths += base.subfolder + "\\" + file + ";";
    program.clear();
    normalCommandLine.clear();
    unattendedCommandLine.clear();
    const auto first = split(installerPaths, ';');
    // Without a base folder no installer is on hand (a relative path would name the caller's folder).
    if (first.empty() || trim(baseFolder).empty())
        return;
    // Only the first listed file is used, and only when it exists.
    const auto file = pathJoin(baseFolder, first[0]);
    if (!environment.workstation().fileExists(file))
        return;
    const auto quoted = "\"" + file + "\"";
    // MSI and MSP packages run through the Windows Installer program the survey found: /i for
    // .msi, /update for .msp, with /qb for the normal run and /qn for the unattended one. Other
    // files run themselves with the row's parameters.
    if (iendsWith(file, ".MSI") || iendsWith(file, ".MSP")) {
        const std::string action = iendsWith(file, ".MSI") ? "/i" : "/update";
        program = environment.wi.path;
        normalCommandLine = action + " " + quoted + " /qb";
        unattendedCommandLine = action + " " + quoted + " /qn";
    } else {
        program = file;
        normalCommandLine = base.normalParameters;
        unattendedCommandLine = base.unattendedParameters;
    }
}

// The order here is the order in which missing reports letters, and so the order of installs:
// missing("LB") gives "BL".
T_Installs::T_Installs() {
    infos_.push_back(std::make_unique<T_BDE_Info>());
    infos_.push_back(std::make_unique<T_VS2010CP_Info>());
    infos_.push_back(std::make_unique<T_VS2012CP_Info>());
    infos_.push_back(std::make_unique<T_VSTO4_Info>());
    infos_.push_back(std::make_unique<T_VSTO4LP_Info>());
    infos_.push_back(std::make_unique<T_SpeechPlatform_Info>());
    infos_.push_back(std::make_unique<T_SpeechPlatformVoice_Info>());
    infos_.push_back(std::make_unique<T_VS2008CP_Info>());
    infos_.push_back(std::make_unique<T_VS2010CP_x64_Info>());
    infos_.push_back(std::make_unique<T_VS2017CP_Info>());
}

void T_Installs::setBaseFolder(const T_Precondition_Info& env, const std::string& baseFolder) {
    for (auto& info : infos_)
        info->prepare(env, baseFolder);
}

// Returns nullptr for an unknown letter; every caller in this file skips such letters.
const T_Install_Info* T_Installs::find(char code) const {
    for (const auto& info : infos_)
        if (info->code == code)
            return info.get();
    return nullptr;
}

// Letters not in the list are dropped, and a letter repeated in codes counts once, since the list
// is walked rather than codes.
std::string T_Installs::missing(std::string_view codes) const {
    std::string out;
    for (const auto& info : infos_)
        if (codes.find(info->code) != std::string_view::npos && info->isMissing())
            out += info->code;
    return out;
}

// Unlike missing, this follows the order of codes, so a repeated letter repeats its paths.
std::string T_Installs::installerFiles(std::string_view codes) const {
    std::string out;
    for (char c : codes)
        if (const auto* info = find(c))
            out += info->installerPaths;
    return out;
}

// Empty or whitespace-only codes give no dialog, which confirm treats as a refusal. The product
// list header appears only when names are given.
std::optional<InstallConfirmDialog> T_Installs::confirmDialog(std::string_view productNames, int mode,
                                                              std::string_view missingCodes) const {
    if (trim(missingCodes).empty())
        return std::nullopt;
    InstallConfirmDialog d;
    const auto names = productNameList(productNames);
    if (!names.empty()) {
        d.header = {"  以下のソフトを使用する環境が整っていません。", ""};
        for (const auto& n : names)
            d.header.push_back("  ・" + n);
        d.header.insert(d.header.end(), {"", "  下記のプログラムをインストールする必要があります。", ""});
    }
    // Columns are 42, 10 and 12 characters wide; sizes show two decimals and minutes one.
    const auto sizeText = [](double mb) { return padLeft(format("%.2f", mb) + " MB", 10); };
    const auto minutesText = [](double m) { return padLeft(format("%.1f", m) + " 分", 12); };
    d.table.push_back(centre("プログラム名", 42) + padLeft("容量", 10) + padLeft("目安", 12));
    // Totals add only known letters: A and M give 4.76 + 13.8 = 18.56 MB and 0.5 + 1.0 = 1.5 分.
    double totalMb = 0, totalMinutes = 0;
    for (char c : missingCodes) {
        const auto* info = find(c);
        if (!info)
            continue;
        d.table.push_back(padRight(info->base.displayName, 42) + sizeText(info->base.sizeMb) +
                          minutesText(info->base.minutes));
        totalMb += info->base.sizeMb;
        totalMinutes += info->base.minutes;
    }
    d.table.push_back("");
    d.table.push_back(padLeft("合計：", 42) + sizeText(totalMb) + minutesText(totalMinutes));
    // Modes 0, 2, 5 and 7 mention the product install that follows, and mode 4 mentions only the
    // prerequisites. Any other mode gets no footer.
    if (mode == 0 || mode == 2 || mode == 5 || mode == 7)
        d.footer = {"", "  必要なプログラムをインストール後、ベルナスシリーズのインストール",
                    "  を開始します。", "", "  よろしいですか？"};
    else if (mode == 4)
        d.footer = {"", "  必要なプログラムのインストールを開始します。", "", "  よろしいですか？"};
    return d;
}

bool T_Installs::confirm(Ui& ui, std::string_view productNames, int mode,
                         std::string_view missingCodes) const {
    const auto d = confirmDialog(productNames, mode, missingCodes);
    return d && ui.confirmInstall(*d);
}

// A program that is not set or not on disk is skipped with no message; the later survey finds the
// prerequisite still missing.
void T_Installs::runInstaller(Ui& ui, Workstation& ws, const T_Install_Info& info, bool unattended) const {
    if (info.program.empty() || !ws.fileExists(info.program))
        return;
    const auto params = trim(unattended ? info.unattendedCommandLine : info.normalCommandLine);
    const auto commandLine = "\"" + info.program + "\"" + (params.empty() ? std::string() : " " + params);
    std::atomic<bool> done{false};
    // The installer is started and waited for on a worker thread, polled every 200 ms, while the
    // calling thread keeps the Ui pumping until done is set. Joining before return keeps the
    // captured references valid.
    std::thread worker([&] {
        try {
            if (auto process = ws.startProcess(info.program, commandLine))
                while (!process->waitEnded(200)) {
                }
        } catch (...) {
            // A failed start leaves the prerequisite missing; the re-survey reports it.
        }
        // Set on every path, including a start that throws or returns nothing, so the pumping loop
        // ends.
        done = true;
    });
    ui.waitPumping([&] { return done.load(); }, 1000);
    worker.join();
}

// Runs each known letter's installer in the order of codes, one after another.
void T_Installs::install(Ui& ui, Workstation& ws, std::string_view codes, bool unattended) const {
    for (char c : codes)
        if (const auto* info = find(c))
            runInstaller(ui, ws, *info, unattended);
}

unsigned T_Installs::timerInterval(double minutes) {
    const auto ms = std::lround(minutes * 60000.0 / 100.0);
    return ms < 1 ? 1u : unsigned(ms);
}

// Installs unattended, one after another, and gives each installer 100 steps of a bar 100 × n
// long.
void T_Installs::installWithProgress(Ui& ui, Workstation& ws, std::string_view codes) const {
    std::vector<const T_Install_Info*> list;
    for (char c : codes)
        if (const auto* info = find(c))
            list.push_back(info);
    const int n = int(list.size());
    auto view = ui.openProgress(100 * n);
    bool aborted = false;
    // An abort confirmed with Yes only stops the next installer from starting; the one already
    // running is still waited for.
    view->setAbortHandler([&] {
        if (ui.messageBox(BoxKind::Confirmation, BoxButtons::YesNo, "確認",
                          "環境設定プログラムのインストールを中止します。\r\n\r\nよろしいですか？") ==
            Answer::Yes) {
            aborted = true;
            view->setAbortEnabled(false);
        }
    });
    for (int i = 0; i < n && !aborted; ++i) {
        const auto& info = *list[size_t(i)];
        view->setLabel("「" + info.base.displayName + "」 をインストール中...");
        view->setStatus(format("インストール状況： %d / %d", i + 1, n));
        view->setPosition(i * 100);
        // The timer creeps toward the estimate but stops at 99 of the item's 100 steps, so the bar
        // completes an item only when its installer has ended.
        const int cap = i * 100 + 99;
        view->startTimer(timerInterval(info.base.minutes), [&view, cap] {
            if (view->position() < cap)
                view->setPosition(view->position() + 1);
        });
        view->setBusyCursor(true);
        runInstaller(ui, ws, info, true);
        view->stopTimer();
        view->setPosition((i + 1) * 100);
    }
    // The full bar stays visible for 1.5 seconds before the window closes.
    ui.pause(1500);
    view->setBusyCursor(false);
    view->close();
}

// Lists the program of each known letter, then adds a closing line chosen by mode, as in the
// confirmation footer.
MessageDialog T_Installs::failureMessage(int mode, std::string_view codes) const {
    MessageDialog m;
    m.kind = 2;
    m.lines = {"必要な外部プログラムがすべてインストールされませんでした。", ""};
    for (char c : codes)
        if (const auto* info = find(c))
            m.lines.push_back("・" + info->base.displayName);
    m.lines.insert(m.lines.end(), {"", "コンピューターを再起動して、再度インストールを行ってください。"});
    if (mode == 0 || mode == 2 || mode == 5 || mode == 7)
        m.lines.push_back("インストールを終了します。");
    else if (mode == 4)
        m.lines.push_back("プログラムを終了します。");
    return m;
}

// silent suppresses the message; nothing else is done either way.
void T_Installs::showFailure(Ui& ui, int mode, bool silent, std::string_view codes) const {
    if (!silent)
        ui.message(failureMessage(mode, codes));
}

// Only the first product name is shown; with none, the quotes are empty.
MessageDialog T_Installs::notReadyMessage(std::string_view productNames) {
    const auto names = productNameList(productNames);
    MessageDialog m;
    m.kind = 2;
    m.lines = {"「" + (names.empty() ? std::string() : names[0]) + "」" + " を使用する環境が整っていません。",
               "",
               "「保守会員様専用サイト」から「環境設定プログラム」をダウンロードして",
               "環境を整えてください。",
               "インターネットにつながらない、または保守の有効期限が切れている場合は、",
               "「ベルナス インストール ＤＶＤ」をお使いください。",
               "",
               "インストールを終了します。"};
    return m;
}

void T_Installs::showNotReady(Ui& ui, std::string_view productNames, bool silent) {
    if (!silent)
        ui.message(notReadyMessage(productNames));
}

} // namespace hostprobe
