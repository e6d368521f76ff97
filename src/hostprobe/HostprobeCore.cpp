/*
 * Drives the checks and installs a caller asks for against one surveyed workstation.
 * T_Precondition holds the survey and turns a condition string into the letters that fail. check
 * refreshes the survey, and showResult shows the findings through Ui, possibly opening a .NET page
 * or the Windows features screen, then tells check to retry, continue or fail. installStep asks
 * T_Installs which prerequisite letters are missing, confirms, runs the installers, then refreshes
 * the survey and asks again. menuMode and silentSurvey chain check and the install step with fixed
 * modes; the rest are reports, test dialogs and a cleanup of installer folders.
 */
#include "HostprobeCore.h"

#include "PreconditionDialog.h"
#include "Text.h"

namespace hostprobe {

namespace {
const char* const kDotNet35Question =
    "「.NET Framework 3.5(.NET 2.0 および .NET 3.0 を含む)」を有効にします。\r\n\r\n"
    "「OK」ボタンをクリックすると、「Windowsの機能」画面が表示されます。\r\n"
    "画面の指示に従い、.NET Framework 3.5 のインストールを行ってください。\r\n\r\n"
    "※インストールの際は、インターネット接続が必要となります。\r\n"
    "   インターネットに接続できない場合は、「キャンセル」ボタンをクリックしてください。\r\n\r\n"
    "インストールが完了しましたら、再度弊社ソフトのインストールを実行してください。";
const char* const kFeaturesTitle = "Windows の機能";
const char* const kSettingsKey = "Software\\Varnel\\Hostprobe";
const char* const kDefaultDotNet46Url = "https://dotnet.microsoft.com/download/dotnet-framework/net46";
const char* const kBasicProduct = "ベルナス基本部";
} // namespace

// Hooking onWindowsVersionError routes the survey's Windows version error to an error box.
// baseFolder_ is still empty here, so every prerequisite is prepared with no installer to run
// until setBaseFolder passes a real folder.
T_Hostprobe::T_Hostprobe(Workstation& ws, Ui& ui) : ws_(ws), ui_(ui), precondition_(ws) {
    precondition_.onWindowsVersionError = [this](const std::string& message) {
        ui_.messageBox(BoxKind::Error, BoxButtons::Ok, "エラー", message);
    };
    installs_.setBaseFolder(precondition_.info(), baseFolder_);
}

// Prepares every prerequisite again, because each resolved its installer path and command lines
// against the folder it was last given.
void T_Hostprobe::setBaseFolder(const std::string& baseFolder) {
    baseFolder_ = baseFolder;
    installs_.setBaseFolder(precondition_.info(), baseFolder_);
}

// The current user's setting wins over the machine's. A missing or blank value in both falls back
// to the default page, and a found value is returned trimmed.
std::string T_Hostprobe::dotNet46InfoUrl() const {
    for (const auto hive : {Hive::User, Hive::Machine})
        if (const auto url = ws_.regString(hive, RegView::Default, kSettingsKey, "DotNet46InfoUrl"))
            if (!trim(*url).empty())
                return trim(*url);
    return kDefaultDotNet46Url;
}

// Two buttons: in showResult, OK opens the page from dotNet46InfoUrl and the second button
// cancels.
MessageDialog T_Hostprobe::dotNet46Message() {
    MessageDialog m;
    m.kind = 2;
    m.lines = {"ベルナスの動作に必要な「.NET Framework 4.6」がインストールされていません。", "",
               "インストールに関する詳細をご確認いただき、手順に従ってインストールしてください。",
               "※詳細の確認及びインストールには、インターネット接続が必要です。"};
    m.okCaption = "詳細を確認する";
    m.okWidth = 120;
    m.secondCaption = "キャンセル";
    m.secondWidth = 70;
    return m;
}

MessageDialog T_Hostprobe::menuAbortedMessage() {
    MessageDialog m;
    m.lines = {"チェックを中止しました。", "プログラムを終了します。"};
    return m;
}

MessageDialog T_Hostprobe::menuCompletedMessage() {
    MessageDialog m;
    m.lines = {"チェックが完了しました。", "ソフトを使用できる環境が整っています。", "",
               "このプログラムを終了後、お持ちのソフトをインストールしてください。",
               "プログラムを終了します。"};
    return m;
}

// Chooses what happens after a failed check, from the failed letters and the mode.
T_Hostprobe::Outcome T_Hostprobe::showResult(const std::string& failed, std::string_view productNames,
                                             int mode) {
    const auto has = [&](char c) { return failed.find(c) != std::string::npos; };
    if (failed.find_first_of("0CHIJ") == std::string::npos && (has('K') || has('L'))) {
        if (ui_.message(dotNet46Message()) == Answer::Ok)
            ws_.openUrl(dotNet46InfoUrl());
        return Outcome::Fail;
    }
    // In mode 6, a result made only of M and N fails with no dialog at all. An empty string also
    // passes this test, since find_first_not_of then finds nothing.
    if (mode == 6 && failed.find_first_not_of("MN") == std::string::npos)
        return Outcome::Fail;

    const auto answer =
        ui_.preconditionResult(buildPreconditionDialog(precondition_, failed, productNames, mode));
    // A skip shows its notice only when skipNotice returns one for these letters and this mode.
    if (answer == Answer::Skip)
        if (const auto notice = skipNotice(failed, productNames, mode))
            ui_.messageBox(BoxKind::Information, BoxButtons::Ok, "情報", *notice);
    // A failed A offers to enable .NET 3.5 even when the answer was Retry. Modes 0 and 2 wait for
    // the features window to come and go before carrying on.
    if (has('A'))
        enableDotNet35(mode == 0 || mode == 2);
    // Retry loops only when isRetryMode allows it for this mode and result. Otherwise Continue
    // needs every failed letter to be a warning.
    if (answer == Answer::Retry && isRetryMode(mode, failed))
        return Outcome::Retry;
    return allWarnings(failed) ? Outcome::Continue : Outcome::Fail;
}

// Surveys, compares and shows the result, repeating while the user retries. Each pass refreshes
// the survey so a change made in between is seen, and it returns true at once when nothing fails.
bool T_Hostprobe::check(std::string_view conditions, std::string_view productNames, int mode) {
    for (;;) {
        precondition_.refresh();
        const auto failed = precondition_.failedCodes(conditions);
        if (failed.empty())
            return true;
        switch (showResult(failed, productNames, mode)) {
        case Outcome::Retry:
            continue;
        case Outcome::Continue:
            return true;
        case Outcome::Fail:
            return false;
        }
    }
}

// Nothing happens when the user cancels the question.
void T_Hostprobe::enableDotNet35(bool wait) {
    if (ui_.messageBox(BoxKind::Information, BoxButtons::OkCancel, "情報", kDotNet35Question) != Answer::Ok)
        return;
    // A missing helper is not reported here. With wait set, the wait for the window then times out
    // and the error box follows.
    const auto helper = pathJoin(ws_.libraryFolder(), "Featon.exe");
    if (ws_.fileExists(helper))
        ws_.startProcess(helper, "\"" + helper + "\"");
    if (!wait)
        return;
    bool shown = false;
    // Up to 25 looks, 200 ms apart, give the features window about five seconds to appear.
    for (int look = 0; look < 25 && !shown; ++look) {
        shown = ws_.windowExists("", kFeaturesTitle, true);
        if (!shown)
            ui_.pause(200);
    }
    if (!shown) {
        ui_.messageBox(BoxKind::Error, BoxButtons::Ok, "エラー",
                       "「Windows の機能」の画面を呼び出すことができませんでした。");
        return;
    }
    // The user works in that window until it has closed; two looks a second apart make sure it is gone.
    for (int goneLooks = 0; goneLooks < 2;) {
        ui_.pause(1000);
        // A look that still finds the window resets the count, so the window must be absent on two
        // looks in a row.
        goneLooks = ws_.windowExists("", kFeaturesTitle, true) ? 0 : goneLooks + 1;
    }
}

bool T_Hostprobe::excelCheck(const std::string& programFolder, int mode) {
    // No folder given: the programs are not there (the caller's current folder is not theirs).
    if (trim(programFolder).empty())
        return true;
    // Any one of the four programs is enough to trigger the check. Conditions 2, 3 and 4 are then
    // checked under the basic product's name, and only that result counts.
    for (const char* exe : {"Amberly.exe", "Briston.exe", "Corvath.exe", "Delmora.exe"})
        if (ws_.fileExists(pathJoin(programFolder, exe)))
            return check("234", kBasicProduct, mode);
    return true;
}

// Variant 1 runs the installers unattended without asking and keeps failures quiet. Variant 2
// asks, then installs with the progress window, and any other variant asks and runs them
// interactively. A refusal fails the step, and only mode 4 shows a message for it.
bool T_Hostprobe::installStep(std::string_view prerequisites, std::string_view productNames, int mode,
                              int variant) {
    const auto missing = installs_.missing(prerequisites);
    if (missing.empty())
        return true;
    if (variant != 1 && !installs_.confirm(ui_, productNames, mode, missing)) {
        if (mode == 4)
            installs_.showFailure(ui_, mode, false, missing);
        return false;
    }
    if (variant == 2)
        installs_.installWithProgress(ui_, ws_, missing);
    else
        installs_.install(ui_, ws_, missing, variant == 1);
    // After installing, the survey is read again and only the letters that were missing are asked
    // about. Any still missing fail the step, with a message unless variant is 1.
    precondition_.info().createXlStartIfNeeded();
    precondition_.refresh();
    if (installs_.missing(missing).empty())
        return true;
    installs_.showFailure(ui_, mode, variant == 1, missing);
    return false;
}

// A menu that cannot load counts like one the user abandoned: the aborted message is shown and
// false is returned. A choice is checked and installed in mode 4, which picks the mode 4 wording
// in the confirmation and failure dialogs.
bool T_Hostprobe::menuMode() {
    std::optional<EnvMenuSelection> selection;
    if (menu_.load(ws_, baseFolder_))
        selection = menu_.run(ui_);
    if (!selection) {
        ui_.message(menuAbortedMessage());
        return false;
    }
    if (!check(selection->conditions, selection->productNames, 4))
        return false;
    if (!installStep(selection->prerequisites, selection->productNames, 4, 0))
        return false;
    ui_.message(menuCompletedMessage());
    return true;
}

// Checks in mode 6 but never installs. Any missing prerequisite only shows the not-ready message,
// which silent suppresses, and the survey fails.
bool T_Hostprobe::silentSurvey(std::string_view conditions, std::string_view prerequisites,
                               std::string_view productNames, bool silent) {
    if (!check(conditions, productNames, 6))
        return false;
    if (!installs_.missing(prerequisites).empty()) {
        T_Installs::showNotReady(ui_, productNames, silent);
        return false;
    }
    return true;
}

// Each line is a label plus its value, ended with \r\n; the Excel code is printed as a plain
// number.
std::string T_Hostprobe::environmentReport() const {
    const auto& in = precondition_.info();
    std::string s;
    const auto line = [&](const char* label, const std::string& value) { s += label + value + "\r\n"; };
    line("OSの種類 : ", in.windows.name);
    line("OSのエディション : ", in.windows.edition);
    line("OSのサービスパック : ", in.windows.record.servicePack);
    line("OSのプラットフォーム : ", in.windows.is64 ? "64bit" : "32bit");
    line("WI のバージョン: ", format("%u.%u", in.wi.version.major, in.wi.version.minor));
    line("DNFW FG のバージョン : ", in.dnfw.framework.text());
    line("DNFW FGL のバージョン: ", in.dnfw.frameworkLanguagePack.text());
    line("DNFW SG のバージョン : ", in.dnfw.framework4.text());
    line("DNFW SGL のバージョン: ", in.dnfw.framework4LanguagePack.text());
    line("Excelのバージョン（0:なし 99:対象外のExcel 他：Ver + BPC）: ", std::to_string(in.excel.code));
    line("Excelの実行ファイルの格納場所: ", in.excel.folder);
    line("Excelの名前: ", in.excel.name);
    return s;
}

// Refreshes first so the report shows the present state, then cuts the \r that splitting on \n
// leaves on each line.
void T_Hostprobe::showEnvironmentReport() {
    precondition_.refresh();
    MessageDialog m;
    m.lines = split(environmentReport(), '\n');
    for (auto& l : m.lines)
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
    ui_.message(m);
}

// Shows one dialog of the given kind with no survey behind it, and ignores the answer. Kind 0 uses
// the basic product name in place of productNames, and unknown kinds do nothing.
void T_Hostprobe::testMessage(std::string_view codes, std::string_view productNames, int mode, int kind) {
    switch (kind) {
    case 0:
    case 1:
        showResult(normaliseConditions(codes), kind == 0 ? std::string_view(kBasicProduct) : productNames,
                   mode);
        break;
    case 2: {
        // Keeps only the letters known to kPrerequisiteOrder, in that order rather than the order
        // of codes.
        std::string known;
        for (char c : kPrerequisiteOrder)
            if (codes.find(c) != std::string_view::npos)
                known += c;
        installs_.confirm(ui_, productNames, mode, known);
        break;
    }
    case 3:
        installs_.showFailure(ui_, mode, false, codes);
        break;
    case 4:
        T_Installs::showNotReady(ui_, productNames, false);
        break;
    case 5:
        ui_.message(menuCompletedMessage());
        break;
    case 6:
        ui_.message(menuAbortedMessage());
        break;
    default:
        break;
    }
}

// Walks the installer information folders under Program Files and removes each one whose
// InstallGuid is no longer an uninstall key. A folder without setup.ini, or without that entry, is
// kept.
void T_Hostprobe::uninstallInfoClean() {
    const auto root =
        pathJoin(precondition_.info().os.programFilesFolder, "InstallShield Installation Information");
    const char* const uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    for (const auto& name : ws_.subFolders(root)) {
        const auto folder = pathJoin(root, name);
        const auto ini = ws_.readFile(pathJoin(folder, "setup.ini"));
        if (!ini)
            continue;
        std::string guid;
        // The first line whose name, trimmed and compared without case, is InstallGuid gives the
        // value; for example "InstallGuid = {X}" yields {X}.
        for (auto line : split(*ini, '\n')) {
            line = trim(line);
            const auto eq = line.find('=');
            if (eq != std::string::npos && iequals(trim(line.substr(0, eq)), "InstallGuid")) {
                guid = trim(line.substr(eq + 1));
                break;
            }
        }
        // Only a plain identifier names an uninstall entry; anything else is left alone.
        if (guid.empty() || guid.find_first_of("\\/") != std::string::npos)
            continue;
        // Deleting is for good: keep the folder while either registry view still lists the product.
        const auto key = uninstall + guid;
        // The 32-bit view is always asked; the 64-bit view is asked only on 64-bit Windows.
        if (ws_.regKeyExists(Hive::Machine, RegView::View32, key) ||
            (precondition_.info().windows.is64 && ws_.regKeyExists(Hive::Machine, RegView::View64, key)))
            continue;
        ws_.removeTree(folder);
    }
}

} // namespace hostprobe
