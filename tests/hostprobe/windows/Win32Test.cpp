// The library on Windows (run under Wine by scripts/test-windows): the real survey, the real dialogs
// played by a DialogDriver, and every export called through LoadLibrary/GetProcAddress.
//
// The same tests run for the 64-bit build in a 64-bit Windows and for the 32-bit build in a 32-bit one.
//
// scripts/test-windows prepares the registry with `wine reg add` before the run (HOSTPROBE_PREPARED=1):
// .NET 3.5 (3.5.30729.4926) and 4 with its language pack (4.8.04084); Excel.Application's server
// "C:\Office16\EXCEL.EXE /automation" and its install root, in the 32-bit registry view only (as a
// 32-bit Office registers on a 64-bit Windows). The files the registry points at are put in place by the
// tests themselves.
#include "DialogDriver.h"
#include "HostprobeApi.h"
#include "HostprobeCore.h"
#include "Text.h"
#include "Win32Ui.h"
#include "Win32Workstation.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace hostprobe;
using namespace hostprobe::test;

namespace {

// The executables the tests copy are built beside the test program; this finds that folder from
// the running module's path.
std::string exeFolder() {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return parentFolder(utf8(path));
}

// True for the 64-bit build, so the expectations below follow the bitness of the test itself.
constexpr bool k64 = sizeof(void*) == 8;
// The prepared Excel is the stand-in built with the tests, of their bitness.
constexpr int kExcelCode = k64 ? 16064 : 16032;

// Asks the workstation class for the folder, so the tests use the same path the library does.
std::string programFiles() {
    return Win32Workstation().programFilesFolder();
}

// A registry key of the machine in one view, removed again at the end of the test.
class MachineKey {
public:
    // The view flag, KEY_WOW64_32KEY or KEY_WOW64_64KEY, picks the registry view; the handle is
    // closed at once because only the key's existence matters. A key that already existed also
    // counts as created and is deleted at the end.
    MachineKey(const std::string& path, REGSAM view) : path_(wide(path)), view_(view) {
        HKEY key = nullptr;
        created_ = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_WRITE | view_,
                                   nullptr, &key, nullptr) == ERROR_SUCCESS;
        if (created_)
            RegCloseKey(key);
    }
    ~MachineKey() {
        if (created_)
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), view_, 0);
    }
    bool created() const { return created_; }

private:
    std::wstring path_;
    REGSAM view_;
    bool created_ = false;
};

void writeFile(const std::string& path, const std::string& bytes) {
    // The parent folder is made first; the UTF-8 path goes through wide so non-ASCII names reach
    // the file system intact, and binary mode keeps "\r\n" as written.
    Win32Workstation().createFolder(parentFolder(path));
    std::ofstream(std::filesystem::path(wide(path)), std::ios::binary) << bytes;
}

std::string readText(const std::string& path) {
    // A missing or unreadable file reads as "".
    return Win32Workstation().readFile(path).value_or("");
}

bool prepared() {
    // Only the presence of the variable is checked, not its value.
    return std::getenv("HOSTPROBE_PREPARED") != nullptr;
}

// A fresh temporary folder per test.
class TempFolder {
public:
    TempFolder() {
        wchar_t tmp[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, tmp);
        // The process id plus a counter shared by all instances gives each TempFolder of a run its
        // own folder.
        path = pathJoin(utf8(tmp), "hostprobe-" + std::to_string(GetCurrentProcessId()) + "-" +
                                       std::to_string(counter++));
        Win32Workstation().createFolder(path);
    }
    ~TempFolder() { Win32Workstation().removeTree(path); }
    std::string path;
    static inline int counter = 0;
};

// Puts the fake installer on a medium with what it should do when run.
void addInstaller(const std::string& base, const std::string& relative, const std::string& todo) {
    // Copies hostprobe_fake_installer.exe to the relative path and writes its instructions beside
    // it under the same name plus ".txt"; a failed copy ends only this helper, not the calling
    // test.
    const auto target = pathJoin(base, relative);
    Win32Workstation().createFolder(parentFolder(target));
    ASSERT_TRUE(CopyFileW(wide(pathJoin(exeFolder(), "hostprobe_fake_installer.exe")).c_str(),
                          wide(target).c_str(), FALSE));
    writeFile(target + ".txt", todo);
}

class Win32Environment : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The Excel that the prepared registry names.
        Win32Workstation().createFolder("C:\\Office16");
        // Puts the executable at the path the prepared registry names, once for this suite and
        // once more for the Exports suite derived from it.
        CopyFileW(wide(pathJoin(exeFolder(), "hostprobe_fake_excel.exe")).c_str(), L"C:\\Office16\\EXCEL.EXE",
                  FALSE);
    }
};

} // namespace

TEST_F(Win32Environment, RealSurvey) {
    Win32Workstation ws;
    // info() holds the survey that the checks below compare against the system's own answers.
    T_Precondition p(ws);
    const auto& in = p.info();
    std::printf("survey: %s (%u.%u build %u), Excel %d, OpenGL %d.%d, ACP %u\n", in.windows.name.c_str(),
                in.windows.record.major, in.windows.record.minor, in.windows.record.build, in.excel.code,
                in.glMajor, in.glMinor, GetACP());
    ASSERT_TRUE(in.windows.record.ok);
    EXPECT_FALSE(in.windows.name.empty());
    EXPECT_EQ(in.windows.name, windowsName(in.windows.record));
    EXPECT_EQ(in.windows.is64, k64);
    EXPECT_TRUE(ws.fileExists(in.wi.path)) << in.wi.path;
    if (k64) {
        EXPECT_TRUE(iendsWith(in.os.system32Folder, "syswow64")) << in.os.system32Folder;
        EXPECT_EQ(in.os.nativeSystemFolder, in.os.systemFolder); // a 64-bit process sees it directly
    } else {
        EXPECT_EQ(in.os.system32Folder, in.os.systemFolder);
        EXPECT_EQ(in.os.nativeSystemFolder, "");
    }
    // OpenGL read or not, the export and the condition code agree with the survey.
    EXPECT_EQ(p.isMet('M'), in.glMajor > 0 || in.glMinor > 0);
    // GTEST_SKIP only stops the test here; failures recorded above still count.
    if (!prepared())
        GTEST_SKIP() << "registry not prepared";
    EXPECT_EQ(in.dnfw.framework.text(), "3.5.30729.4926");
    // The prepared "4.8.04084" comes back as "4.8.4084.0": the leading zero is dropped and the
    // absent fourth part reads 0.
    EXPECT_EQ(in.dnfw.framework4.text(), "4.8.4084.0");
    EXPECT_TRUE(in.dnfw.framework4LanguagePack.installed);
    // registered in the 32-bit view only, found by either library
    EXPECT_EQ(in.excel.code, kExcelCode);
    EXPECT_EQ(in.excel.folder, "C:\\Office16");
    // 1u << 10 is 1024, the single mask bit expected for this install.
    EXPECT_EQ(in.excel.mask, 1u << 10);
    // An empty answer means none of the seven codes fails on the prepared machine.
    EXPECT_EQ(p.failedCodes("2345KLA"), "");
}

TEST_F(Win32Environment, FilesFoldersAndVersions) {
    Win32Workstation ws;
    TempFolder t;
    // The file name is non-ASCII, to exercise the conversion between UTF-8 paths and the wide API.
    writeFile(pathJoin(t.path, "Sub\\テキスト.txt"), "abc");
    ws.createFolder(pathJoin(t.path, "Other\\Deep"));
    auto folders = ws.subFolders(t.path);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Other", "Sub"}));
    // "sub" in lower case still finds "Sub", as Windows paths ignore case.
    EXPECT_EQ(ws.readFile(pathJoin(t.path, "sub\\テキスト.txt")), "abc");
    EXPECT_EQ(ws.fileVersion(pathJoin(t.path, "Sub\\テキスト.txt")), std::nullopt);
    EXPECT_EQ(ws.fileVersion(pathJoin(exeFolder(), "hostprobe_fake_installer.exe")),
              (FileVersion{5, 2, 0, 2}));
    EXPECT_EQ(ws.exeKind(pathJoin(exeFolder(), "hostprobe_fake_installer.exe")),
              k64 ? ExeKind::Bits64 : ExeKind::Bits32);
    EXPECT_EQ(ws.exeKind(pathJoin(t.path, "Sub\\テキスト.txt")), ExeKind::Unknown);
    EXPECT_TRUE(ws.removeTree(pathJoin(t.path, "Other")));
    EXPECT_FALSE(ws.folderExists(pathJoin(t.path, "Other")));
}

// Each code fails while its named mutex exists: CreateMutexW with FALSE only creates it without
// owning it, and closing the only handle destroys it, so the code passes again; code 5 is tried
// the same way with a window of class XLMAIN.
TEST_F(Win32Environment, RunningProgramsByMutexAndWindow) {
    Win32Workstation ws;
    T_Precondition p(ws);
    struct Case {
        char code;
        const wchar_t* mutex;
    } cases[] = {{'6', L"POLKA::POLKA_Execute"}, {'7', L"Bernas_NetLicense"}, {'8', L"Varnel_Bernas_OrdoW"},
                 {'9', L"mw_orca_client_mutex"}, {'B', L"MwPDFEditor"},       {'D', L"Mw3DView_RunMutex"},
                 {'G', L"MwCfmtool_RunMutex"}};
    for (const auto& c : cases) {
        const std::string code(1, c.code);
        EXPECT_EQ(p.failedCodes(code), "") << code;
        HANDLE m = CreateMutexW(nullptr, FALSE, c.mutex);
        EXPECT_EQ(p.failedCodes(code), code);
        CloseHandle(m);
        EXPECT_EQ(p.failedCodes(code), "") << code;
    }
    EXPECT_EQ(p.failedCodes("5"), "");
    WindowHolder excel(L"XLMAIN", L"Book1");
    EXPECT_EQ(p.failedCodes("5"), "5");
    excel.close();
    EXPECT_EQ(p.failedCodes("5"), "");
}

TEST_F(Win32Environment, RetryAfterClosingExcelInTheRealDialog) {
    Win32Workstation ws;
    Win32Ui ui(nullptr);
    T_Hostprobe probe(ws, ui);
    WindowHolder excel(L"XLMAIN", L"Book1");
    // The texts are read before the callback closes the XLMAIN window, and 再試行 is pressed only
    // after, so the retried check finds nothing running and check returns true.
    DialogDriver driver(Steps{{"環境確認", "再試行", {}, "", [&](const SeenDialog&) { excel.close(); }}});
    EXPECT_TRUE(probe.check("5", "ベルナス;", 4));
    const auto seen = driver.finish();
    // gtest evaluates the streamed message only on failure, so errors()[0] is read only when there
    // is an error.
    EXPECT_TRUE(driver.errors().empty()) << driver.errors()[0];
    ASSERT_EQ(seen.size(), 1u);
    for (const char* text :
         {"  ・ベルナス", "09\t「Excel」が起動している\t「Excel」を終了してください。", "再試行", "スキップ",
          "保 存", "印 刷", "継続する場合は、対応後「再試行」ボタンを押してください。"})
        EXPECT_TRUE(seen[0].has(text)) << text << "\n" << seen[0].all();
    // Texts are joined with "\n", so "OK\n" matches any control whose text ends in "OK": no such
    // button may appear.
    EXPECT_FALSE(seen[0].has("OK\n")) << seen[0].all();
}

TEST_F(Win32Environment, DialogsWhoseWindowCannotBeMadeGiveUp) {
    // An owner that is gone: no dialog can be made for it, and nobody could answer one.
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    Win32Ui ui(gone);
    MessageDialog message;
    message.lines = {"チェックが完了しました。"};
    // The owner handle belongs to a destroyed window; every kind of dialog then throws UiError
    // instead of showing.
    EXPECT_THROW(ui.message(message), UiError);
    EXPECT_THROW(ui.envMenu({"ベルナス"}), UiError);
    EXPECT_THROW(ui.openProgress(100), UiError);
}

// The exports, loaded by name as set-up programs load them.
class Exports : public Win32Environment {
protected:
    static void SetUpTestSuite() {
        // The base set-up runs first, so the executable the registry names is in place before any
        // export runs; LoadLibraryW looks in the test program's folder first.
        Win32Environment::SetUpTestSuite();
        library = LoadLibraryW(L"Hostprobe.dll");
        ASSERT_NE(library, nullptr) << GetLastError();
    }
    static void TearDownTestSuite() {
        if (library)
            FreeLibrary(library);
    }
    template <typename F> static F* fn(const char* name) {
        // GetProcAddress returns FARPROC; going through void* converts it to the exact export
        // type.
        auto* f = reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    static inline HMODULE library = nullptr;
};

using Check5 = int32_t __stdcall(HostprobeWindow, const char*, const char*, const char*, const char*);
using Check6 = int32_t __stdcall(HostprobeWindow, const char*, const char*, const char*, const char*,
                                 int32_t);
using Check4 = int32_t __stdcall(HostprobeWindow, const char*, const char*, const char*);
using Check3 = int32_t __stdcall(HostprobeWindow, const char*, const char*);
using ExcelCheck = int32_t __stdcall(HostprobeWindow, const char*, int32_t);
using Silent = int32_t __stdcall(HostprobeWindow, const char*, const char*, const char*, int32_t);
using Number = int32_t __stdcall();
using Text = const char* __stdcall(const char*);
using Text2 = int32_t __stdcall(const char*, char*);

TEST_F(Exports, EveryNameResolves) {
    // Looks up each of the 25 exports by its plain name, so none may carry __stdcall name
    // decoration in the 32-bit build.
    for (const char* name :
         {"ZU_Env_Setting",        "ZU_Env_PreSetting", "ZU_Env_Excel_Check", "JQ_Env_Setting_EM",
          "JQ_Env_Setting_AI",     "JQ_Env_Setting_AU", "KV_Env_Setting",     "KV_Env_Setting_2",
          "YT_Env_Check",          "YT_Excel_TypeEx",   "Qtr_Precondition",   "Qtr_Installs",
          "Qtr_Excel_Check",       "OB_Precondition",   "OB_Install_Check",   "OB_Install_Check2",
          "OB_Install_Files",      "OB_Install_Files2", "OB_Install",         "OB_PIA2010_Check",
          "IS_UnInstallInfoClean", "GetOpenGL_MjVer",   "GetOpenGL_MiVer",    "Test_Precondition_Info",
          "Test_Message"})
        EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
}

TEST_F(Exports, AnswersWithoutDialogs) {
    Win32Workstation ws;
    T_Precondition p(ws);
    // The exports and a survey made in the test itself must agree.
    EXPECT_EQ(fn<Number>("GetOpenGL_MjVer")(), p.info().glMajor);
    EXPECT_EQ(fn<Number>("GetOpenGL_MiVer")(), p.info().glMinor);
    EXPECT_EQ(fn<int32_t __stdcall(void*, void*)>("OB_PIA2010_Check")(nullptr, nullptr), -1);
    EXPECT_STREQ(fn<Text>("OB_Install_Files")("BM"), "BDE\\bde.exe;VS\\2017CP\\vc_redist.x86.exe;");
    char buffer[128] = "";
    // 45 here is "SpeechPlatform", a backslash, the 29-character "X86_SpeechPlatformRuntime.msi"
    // and ';', without the terminator.
    EXPECT_EQ(fn<Text2>("OB_Install_Files2")("I", nullptr), 45);
    EXPECT_EQ(fn<Text2>("OB_Install_Files2")("I", buffer), 45);
    EXPECT_STREQ(buffer, "SpeechPlatform\\X86_SpeechPlatformRuntime.msi;");
    // Copied into a std::string at once, so a later call of the same export cannot change it.
    const std::string missing = fn<Text>("OB_Install_Check")("BJ"); // neither is on a fresh prefix
    EXPECT_EQ(missing, "BJ");
    EXPECT_EQ(fn<Text2>("OB_Install_Check2")("BJ", nullptr), 2);
    TempFolder empty;
    // The empty folder holds none of the programs the check looks for, and it returns -1.
    EXPECT_EQ(fn<ExcelCheck>("ZU_Env_Excel_Check")(nullptr, empty.path.c_str(), 0), -1);
    EXPECT_EQ(fn<Silent>("YT_Env_Check")(nullptr, "", "B", "ベルナス;", 1), 0); // silent: no message
    if (!prepared())
        GTEST_SKIP() << "registry not prepared";
    EXPECT_EQ(fn<Number>("YT_Excel_TypeEx")(), kExcelCode);
    writeFile(pathJoin(empty.path, "Amberly.exe"), "");
    EXPECT_EQ(fn<ExcelCheck>("Qtr_Excel_Check")(nullptr, empty.path.c_str(), 0),
              -1); // Excel 2016 meets "234"
}

TEST_F(Exports, DialogsShownAndAnswered) {
    // The named mutex makes code D fail, as in RunningProgramsByMutexAndWindow, so the checks
    // below show their dialogs; it is held through all four cases.
    HANDLE talis = CreateMutexW(nullptr, FALSE, L"Mw3DView_RunMutex");
    const auto names = toSystem("タリス;");
    struct Case {
        const char* name;
        Steps steps;
        std::function<int32_t()> call;
        int32_t result;
        std::vector<const char*> shown; // texts of the first dialog
    };
    const Case cases[] = {
        {"Qtr_Precondition skipped",
         {{"環境確認", "スキップ"}, {"情報", "#1"}},
         [&] { return fn<Check3>("Qtr_Precondition")(nullptr, "D", names.c_str()); },
         0,
         {"  ・タリス", "15\t「タリス」が起動している"}},
        {"OB_Precondition single OK",
         {{"環境確認", "OK"}},
         [&] { return fn<Check3>("OB_Precondition")(nullptr, "D", names.c_str()); },
         0,
         {"アップデートを終了します。"}},
        {"YT_Env_Check tells the missing prerequisite",
         {{"情報", "OK"}},
         [&] { return fn<Silent>("YT_Env_Check")(nullptr, "", "B", names.c_str(), 0); },
         0,
         {"「タリス」 を使用する環境が整っていません。"}},
        {"Test_Precondition_Info",
         {{"情報", "OK"}},
         [&] {
             fn<void __stdcall()>("Test_Precondition_Info")();
             // Test_Precondition_Info returns nothing, so the case returns 1 to fit the table.
             return 1;
         },
         1,
         {"OSの種類 : Windows", k64 ? "OSのプラットフォーム : 64bit" : "OSのプラットフォーム : 32bit"}},
    };
    for (const auto& c : cases) {
        // The driver is made before the call so its thread is already looking when the export
        // blocks in a dialog; finish() runs only after the export has returned.
        DialogDriver driver(c.steps);
        EXPECT_EQ(c.call(), c.result) << c.name;
        const auto seen = driver.finish();
        // ASSERT ends the test at the first case whose dialogs did not go as planned, so seen[0]
        // is read only after that has passed.
        ASSERT_TRUE(driver.errors().empty()) << c.name << ": " << driver.errors()[0];
        for (const char* text : c.shown)
            EXPECT_TRUE(seen[0].has(text)) << c.name << ": " << text << "\n" << seen[0].all();
    }
    CloseHandle(talis);

    // Test_Message: every kind shows its dialog.
    using TestMessage =
        void __stdcall(HostprobeWindow, const char*, const char*, const char*, int32_t, int32_t);
    // Kinds 0 to 6, each with the caption and button of its dialog and one text it must hold; a
    // press such as いいえ(&N) keeps the ampersand because the driver compares the raw control text.
    struct Kind {
        int kind;
        const char* caption;
        const char* press;
        const char* text;
    } kinds[] = {{0, "環境確認", "OK", "  ・ベルナス基本部"},
                 {1, "環境確認", "OK", "  ・タリス"},
                 {2, "環境確認", "いいえ(&N)", "BDE 5.2"},
                 {3, "情報", "OK", "必要な外部プログラムがすべてインストールされませんでした。"},
                 {4, "情報", "OK", "「保守会員様専用サイト」から「環境設定プログラム」をダウンロードして"},
                 {5, "情報", "OK", "チェックが完了しました。"},
                 {6, "情報", "OK", "チェックを中止しました。"}};
    for (const auto& k : kinds) {
        DialogDriver driver(Steps{{k.caption, k.press}});
        // The codes "2B" and the names stay the same for every kind; only the last argument
        // changes.
        fn<TestMessage>("Test_Message")(nullptr, "C:\\", "2B", names.c_str(), 0, k.kind);
        const auto seen = driver.finish();
        ASSERT_TRUE(driver.errors().empty()) << k.kind << ": " << driver.errors()[0];
        EXPECT_TRUE(seen[0].has(k.text)) << k.kind << "\n" << seen[0].all();
    }
}

TEST_F(Exports, ADialogThatCannotBeShownFailsTheExport) {
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    HANDLE talis = CreateMutexW(nullptr, FALSE, L"Mw3DView_RunMutex");
    const auto names = toSystem("タリス;");
    // The owner is destroyed and the mutex makes code D fail, so the export needs a dialog it
    // cannot make; it returns 0 instead of waiting.
    EXPECT_EQ(fn<Check3>("Qtr_Precondition")(gone, "D", names.c_str()), 0);
    CloseHandle(talis);
}

TEST_F(Exports, MenuModeFromEnvMenuFile) {
    TempFolder base;
    // EnvMenu.dat is written in the system encoding with "\r\n" line ends, naming two programs.
    writeFile(pathJoin(base.path, "EnvMenu.dat"), toSystem("ベルナス\r\n0\r\n\r\nタリス\r\n0\r\n\r\n"));
    // The driver ticks タリス in the menu, starts the check, then confirms the closing message; the
    // menu's texts land in seen[0] and the message's in seen[1].
    DialogDriver driver(Steps{{"環境設定プログラム", "チェックを開始する", {"タリス"}}, {"情報", "OK"}});
    EXPECT_EQ(
        fn<int32_t __stdcall(HostprobeWindow, const char*)>("JQ_Env_Setting_EM")(nullptr, base.path.c_str()),
        -1);
    const auto seen = driver.finish();
    ASSERT_TRUE(driver.errors().empty()) << driver.errors()[0];
    EXPECT_TRUE(seen[0].has("ベルナス")) << seen[0].all();
    EXPECT_TRUE(seen[1].has("チェックが完了しました。")) << seen[1].all();

    // Closing the menu from its title bar without starting makes the export return 0; this driver
    // is joined when it leaves scope.
    DialogDriver closed(Steps{{"環境設定プログラム", "[close]"}, {"情報", "OK"}}); // closed without starting
    EXPECT_EQ(
        fn<int32_t __stdcall(HostprobeWindow, const char*)>("JQ_Env_Setting_EM")(nullptr, base.path.c_str()),
        0);
    ASSERT_TRUE(closed.errors().empty()) << closed.errors()[0];
}

TEST_F(Exports, InstallersRunResurveyAndAbort) {
    // Three installers on a medium; each leaves what its test looks for, taking a moment.
    TempFolder base;
    // The file the first installer's instructions copy into place, whose version and presence the
    // later steps check.
    const auto bdeAdmin = pathJoin(programFiles(), "Common Files\\Borland Shared\\BDE\\bdeadmin.exe");
    // Each instruction file starts with a sleep line, so the abort below can land while an
    // installer is still running, then makes one copy or registry value.
    addInstaller(base.path, "BDE\\bde.exe", "sleep 1500\ncopy " + bdeAdmin + "\n");
    addInstaller(base.path, "VSTO\\vstor_redist.exe",
                 "sleep 1500\nregsz SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4R|Version|10.0.60910\n");
    addInstaller(base.path, "VS\\2017CP\\vc_redist.x86.exe",
                 "sleep 1500\nregsz32 "
                 "SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x86|Version|v14.20.27508.1\n");
    const auto names = toSystem("ベルナス;");
    const std::string progress = "環境設定プログラム - インストール状況 -";

    if (prepared()) { // F applies with the prepared Excel 2016
        // Abort while the second of three runs: it finishes, the third never starts.
        DialogDriver driver(Steps{{"環境確認", "はい(&Y)"},
                                  {progress, "インストールを中止", {}, "インストール状況： 2 / 3"},
                                  {"確認", "#6"}, // IDYES
                                  {"情報", "OK"}});
        EXPECT_EQ(fn<Check4>("Qtr_Installs")(nullptr, base.path.c_str(), "MFB", names.c_str()), 0);
        const auto seen = driver.finish();
        ASSERT_TRUE(driver.errors().empty()) << driver.errors()[0];
        EXPECT_TRUE(seen[0].has("BDE 5.2")) << seen[0].all();
        EXPECT_TRUE(seen[3].has("・Visual C++ 2017 Redistributable (32bit)")) << seen[3].all();
        EXPECT_NE(readText(pathJoin(base.path, "BDE\\bde.exe.log")), "");
        EXPECT_NE(readText(pathJoin(base.path, "VSTO\\vstor_redist.exe.log")), "");
        EXPECT_EQ(readText(pathJoin(base.path, "VS\\2017CP\\vc_redist.x86.exe.log")), "");
        // Only "M" is left: B and F were installed before the abort, and M's installer never ran.
        EXPECT_STREQ(fn<Text>("OB_Install_Check")("BFM"), "M");
    }

    // The rest under the progress dialog, after the question.
    {
        // An empty press only waits for the progress dialog to go, after はい(&Y) was pressed on the
        // question.
        DialogDriver driver(Steps{{"環境確認", "はい(&Y)"}, {progress, ""}});
        EXPECT_EQ(fn<Check5>("ZU_Env_Setting")(nullptr, base.path.c_str(), "0", "BM", names.c_str()), -1);
        ASSERT_TRUE(driver.errors().empty()) << driver.errors()[0];
        // An empty answer: nothing of B and M is missing any more.
        EXPECT_STREQ(fn<Text>("OB_Install_Check")("BM"), "");
        EXPECT_EQ(Win32Workstation().fileVersion(bdeAdmin), (FileVersion{5, 2, 0, 2}));
    }

    // Unattended, with its parameters, and the re-survey counting it installed.
    Win32Workstation().removeTree(parentFolder(bdeAdmin));
    EXPECT_EQ(fn<int32_t __stdcall(const char*, const char*)>("OB_Install")(base.path.c_str(), "B"), -1);
    const auto log = readText(pathJoin(base.path, "BDE\\bde.exe.log"));
    // The log holds the command line of the unattended install, with the parameters and quoting
    // the test expects.
    EXPECT_NE(log.find("bde.exe\" -z \"lp0=\"s\"\""), std::string::npos) << log;

    // Nothing missing and the conditions met: every variant succeeds without a dialog.
    EXPECT_EQ(fn<Check5>("ZU_Env_PreSetting")(nullptr, base.path.c_str(), "0", "J", names.c_str()), -1);
    EXPECT_EQ(fn<Check5>("JQ_Env_Setting_AI")(nullptr, base.path.c_str(), "0", "BM", names.c_str()), -1);
    EXPECT_EQ(fn<Check4>("JQ_Env_Setting_AU")(nullptr, base.path.c_str(), "0", "BM"), -1);
    EXPECT_EQ(fn<Check6>("KV_Env_Setting")(nullptr, base.path.c_str(), "0", "BM", names.c_str(), 0), -1);
    EXPECT_EQ(fn<Check6>("KV_Env_Setting_2")(nullptr, base.path.c_str(), "0", "BM", names.c_str(), 1), -1);
    // A prerequisite whose installer is not on the medium: unattended, it fails without a word.
    EXPECT_EQ(fn<Check6>("KV_Env_Setting")(nullptr, base.path.c_str(), "0", "J", names.c_str(), 1), 0);
}

TEST_F(Exports, OrphanedInstallerInformationIsRemoved) {
    // One product listed in each uninstall view, one in neither: only the last one's folder goes.
    const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    // One key in each registry view, so a folder listed under either view must be kept.
    MachineKey view32(uninstall + "{HOSTPROBE-KEPT32}", KEY_WOW64_32KEY);
    MachineKey view64(uninstall + "{HOSTPROBE-KEPT64}", KEY_WOW64_64KEY);
    ASSERT_TRUE(view32.created() && view64.created());
    const auto root = pathJoin(programFiles(), "InstallShield Installation Information");
    // Each folder's setup.ini names its product under InstallGuid; only {GONE}'s product is in
    // neither view.
    writeFile(pathJoin(root, "{GONE}\\setup.ini"), "[Startup]\r\nInstallGuid={HOSTPROBE-GONE}\r\n");
    writeFile(pathJoin(root, "{GONE}\\Disk1\\data.cab"), "x");
    writeFile(pathJoin(root, "{KEPT32}\\setup.ini"), "[Startup]\r\nInstallGuid={HOSTPROBE-KEPT32}\r\n");
    writeFile(pathJoin(root, "{KEPT64}\\setup.ini"), "[Startup]\r\nInstallGuid={HOSTPROBE-KEPT64}\r\n");
    fn<void __stdcall()>("IS_UnInstallInfoClean")();
    Win32Workstation ws;
    EXPECT_FALSE(ws.folderExists(pathJoin(root, "{GONE}")));
    EXPECT_TRUE(ws.folderExists(pathJoin(root, "{KEPT32}")));
    EXPECT_TRUE(ws.folderExists(pathJoin(root, "{KEPT64}")));
    // The kept folders are removed by hand; the keys go with the MachineKey destructors.
    ws.removeTree(pathJoin(root, "{KEPT32}"));
    ws.removeTree(pathJoin(root, "{KEPT64}"));
}

TEST_F(Win32Environment, LibraryLoadedAgainAtAnotherAddressAnswersAsBefore) {
    // In a program of its own: this one links the library's code in, whose window classes would stand in.
    TempFolder t;
    const auto report = pathJoin(t.path, "reload.txt");
    const auto program = pathJoin(exeFolder(), "hostprobe_reload_check.exe");
    // Both paths are quoted so spaces in them survive; CreateProcessW may write into the command
    // line, which is why a writable buffer is passed through data().
    auto line = wide("\"" + program + "\" \"" + report + "\"");
    line.push_back(L'\0');
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The working folder is the test program's, where the library is built.
    ASSERT_TRUE(CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               wide(exeFolder()).c_str(), &si, &pi))
        << GetLastError();
    // Only the process handle is needed, to wait on and to read the exit code.
    CloseHandle(pi.hThread);
    // Waits up to 90 s; a process still running then is ended with exit code 99, which the code
    // check below reports.
    const bool ended = WaitForSingleObject(pi.hProcess, 90000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(pi.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    // The report is read either way, so a failure message shows how far the program got.
    const auto seen = readText(report);
    EXPECT_TRUE(ended) << "did not end\n" << seen;
    EXPECT_EQ(code, 0u) << seen;
    EXPECT_NE(seen.find("ok: second load: Test_Message kind 5 shown and closed"), std::string::npos) << seen;
}
