// Every export called through dlopen/dlsym, as a set-up program calls the library. Without Windows the
// library reads the workstation from HOSTPROBE_WORKSTATION and the user's answers from
// HOSTPROBE_UI_SCRIPT, and writes what it showed to HOSTPROBE_UI_TRANSCRIPT.
#include "Fixture.h"
#include "HostprobeApi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace hostprobe::test;
namespace fs = std::filesystem;

namespace {

// Loads the library once for the whole suite and gives each test a scratch folder for the three
// files the library is pointed at through the environment; handle is static, so every test and
// case shares one loaded copy and whatever state it keeps between calls.
class Exports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // RTLD_NOW resolves every undefined symbol at load, so an unresolvable dependency fails
        // here with dlerror's text instead of at a later call; RTLD_LOCAL keeps the library's
        // symbols out of the global namespace.
        handle = dlopen(HOSTPROBE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    static void TearDownTestSuite() {
        if (handle)
            dlclose(handle);
    }
    void SetUp() override {
        // The name depends only on the process id, so every test of a run gets the same path;
        // TearDown removes it before the next test creates it again.
        dir = fs::temp_directory_path() / ("hostprobe-exports-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Unsetting the variables keeps a later test from sending the library to files in a folder
        // that no longer exists.
        fs::remove_all(dir);
        for (const char* v : {"HOSTPROBE_WORKSTATION", "HOSTPROBE_UI_SCRIPT", "HOSTPROBE_UI_TRANSCRIPT"})
            unsetenv(v);
    }

    // Looks the export up again on each use; a missing name is recorded as a non-fatal failure
    // naming the export, and null is returned.
    template <typename F> F* symbol(const char* name) {
        auto* f = reinterpret_cast<F*>(dlsym(handle, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    // Describes the workstation and the answers for the next calls; clears the transcript.
    void given(const std::string& workstation, const std::string& script = "") {
        // Each temporary stream is closed at the end of its statement, so the text is flushed
        // before any export reads it; an empty script still creates an empty answers file.
        std::ofstream(dir / "ws.txt") << workstation;
        std::ofstream(dir / "ui.txt") << script;
        // Removing the old transcript means shown() reports only what the next calls write, and an
        // export that shows nothing leaves no file at all.
        fs::remove(dir / "shown.txt");
        setenv("HOSTPROBE_WORKSTATION", (dir / "ws.txt").c_str(), 1);
        setenv("HOSTPROBE_UI_SCRIPT", (dir / "ui.txt").c_str(), 1);
        setenv("HOSTPROBE_UI_TRANSCRIPT", (dir / "shown.txt").c_str(), 1);
    }
    // When the transcript was never created, in has nothing to read, nothing is inserted and the
    // result is an empty string; the empty-transcript checks rely on that.
    std::string shown() const {
        std::ifstream in(dir / "shown.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static inline void* handle = nullptr;
    fs::path dir;
};

// The raw string opens with a line break, so the appended lines start on their own lines after
// kBareWindows7's text; it also ends with one, so a case can append a further line directly, as
// the Qtr_Excel_Check case does.
const std::string kMedium = std::string(kBareWindows7) + R"(
file "D:\BDE\bde.exe"
on-run "D:\BDE\bde.exe" file "C:\Program Files (x86)\Common Files\Borland Shared\BDE\bdeadmin.exe" version=5.2.0.2
file "D:\EnvMenu.dat" content="ベルナス\n0\nB\n"
)";

} // namespace

// Each case describes a workstation and scripted answers, calls one export, and checks its return
// value and the order of what it showed. The alias names count every parameter, window included:
// Check5 is the window plus four strings. In these cases -1 comes with the check or install that
// went through, 0 with the one that failed or was declined.
TEST_F(Exports, ChecksAndInstallSteps) {
    using Check5 = int32_t(HostprobeWindow, const char*, const char*, const char*, const char*);
    using Check6 = int32_t(HostprobeWindow, const char*, const char*, const char*, const char*, int32_t);
    using Check4 = int32_t(HostprobeWindow, const char*, const char*, const char*);
    using Check3 = int32_t(HostprobeWindow, const char*, const char*);
    using Excel = int32_t(HostprobeWindow, const char*, int32_t);
    using Yt = int32_t(HostprobeWindow, const char*, const char*, const char*, int32_t);
    struct Case {
        const char* name;
        std::string workstation, script;
        // The lambdas capture the fixture by reference and look the export up only when called,
        // after given() has set the environment.
        std::function<int32_t()> call;
        int32_t result;
        std::vector<const char*> shows; // in this order in the transcript
    };
    // Script lines such as "confirm no", "menu 0", "result skip" and "message cancel" go with the
    // dialogs that appear in the transcript as "[confirm]", "[menu]", "[result ...]" and "[message
    // ...]"; an empty script gives no answers. The last case shows an unparsable workstation
    // making the export return 0 and show nothing.
    const Case cases[] = {
        {"ZU_Env_Setting installs under progress",
         kMedium,
         "",
         [&] { return symbol<Check5>("ZU_Env_Setting")(nullptr, "D:\\", "0", "B", "ベルナス;"); },
         -1,
         {"[confirm]", "  ・ベルナス"}},
        {"ZU_Env_Setting fails on the check",
         kMedium,
         "",
         [&] { return symbol<Check5>("ZU_Env_Setting")(nullptr, "D:\\", "2", "B", "ベルナス;"); },
         0,
         {"[result retry=0]", "弊社ソフトのインストールを終了します。"}},
        {"ZU_Env_PreSetting ignores prerequisites",
         kMedium,
         "",
         [&] { return symbol<Check5>("ZU_Env_PreSetting")(nullptr, "D:\\", "0", "B", ""); },
         -1,
         {}},
        {"JQ_Env_Setting_AI",
         kMedium,
         "confirm no",
         [&] { return symbol<Check5>("JQ_Env_Setting_AI")(nullptr, "D:\\", "0", "B", "タリス;"); },
         0,
         {"[confirm]", "  ・タリス"}},
        {"JQ_Env_Setting_AU installs without asking",
         kMedium,
         "",
         [&] { return symbol<Check4>("JQ_Env_Setting_AU")(nullptr, "D:\\", "0", "B"); },
         -1,
         {}},
        {"KV_Env_Setting variant 0 asks",
         kMedium,
         "confirm no",
         [&] { return symbol<Check6>("KV_Env_Setting")(nullptr, "D:\\", "0", "B", "ベガ;", 0); },
         0,
         {"[confirm]"}},
        {"KV_Env_Setting_2 variant 1 does not ask",
         kMedium,
         "",
         [&] { return symbol<Check6>("KV_Env_Setting_2")(nullptr, "D:\\", "0", "B", "ベガ;", 1); },
         -1,
         {}},
        {"JQ_Env_Setting_EM",
         kMedium,
         "menu 0",
         [&] { return symbol<int32_t(HostprobeWindow, const char*)>("JQ_Env_Setting_EM")(nullptr, "D:\\"); },
         -1,
         {"[menu]", "[confirm]", "チェックが完了しました。"}},
        {"YT_Env_Check silent on OpenGL",
         kMedium,
         "",
         [&] { return symbol<Yt>("YT_Env_Check")(nullptr, "M", "", "タリス;", 0); },
         0,
         {}},
        {"YT_Env_Check tells the missing prerequisite",
         kMedium,
         "",
         [&] { return symbol<Yt>("YT_Env_Check")(nullptr, "0", "B", "タリス;", 0); },
         0,
         {"「タリス」 を使用する環境が整っていません。"}},
        {"Qtr_Precondition retries",
         kMedium,
         "result skip",
         [&] { return symbol<Check3>("Qtr_Precondition")(nullptr, "2", "ベルナス;"); },
         0,
         {"[result retry=1]", "ベルナスのインストールを終了します。"}},
        {"Qtr_Installs",
         kMedium,
         "",
         [&] { return symbol<Check4>("Qtr_Installs")(nullptr, "D:\\", "B", "ベルナス;"); },
         -1,
         {"[confirm]"}},
        {"OB_Precondition K alone",
         kMedium,
         "message cancel",
         [&] { return symbol<Check3>("OB_Precondition")(nullptr, "K", ""); },
         0,
         {"[message 情報 詳細を確認する|キャンセル]"}},
        {"OB_Install",
         kMedium,
         "",
         [&] { return symbol<int32_t(const char*, const char*)>("OB_Install")("D:\\", "BM"); },
         0,
         {}},
        {"ZU_Env_Excel_Check without the programs",
         kMedium,
         "",
         [&] { return symbol<Excel>("ZU_Env_Excel_Check")(nullptr, "C:\\Prog", 0); },
         -1,
         {}},
        {"Qtr_Excel_Check with a program and no Excel",
         kMedium + "file \"C:\\Prog\\Delmora.exe\"",
         "",
         [&] { return symbol<Excel>("Qtr_Excel_Check")(nullptr, "C:\\Prog", 1); },
         0,
         {"[result retry=1]", "  ・ベルナス基本部"}},
        {"OB_PIA2010_Check",
         "",
         "",
         [&] { return symbol<int32_t(void*, void*)>("OB_PIA2010_Check")(nullptr, nullptr); },
         -1,
         {}},
        {"YT_Excel_TypeEx",
         kReadyMachine,
         "",
         [&] { return symbol<int32_t()>("YT_Excel_TypeEx")(); },
         16032,
         {}},
        {"GetOpenGL_MjVer", kReadyMachine, "", [&] { return symbol<int32_t()>("GetOpenGL_MjVer")(); }, 4, {}},
        {"GetOpenGL_MiVer", kReadyMachine, "", [&] { return symbol<int32_t()>("GetOpenGL_MiVer")(); }, 5, {}},
        {"a malformed description fails instead of throwing",
         "os banana",
         "",
         [&] { return symbol<Check3>("OB_Precondition")(nullptr, "0", ""); },
         0,
         {}},
    };
    for (const auto& c : cases) {
        // Cases run in sequence within one test, so given() must reset the workstation, the
        // answers and the transcript before every call.
        given(c.workstation, c.script);
        EXPECT_EQ(c.call(), c.result) << c.name;
        const auto text = shown();
        // at is where the previous expected text was found, and each text is searched from there,
        // which enforces their order: for {"[confirm]", "  ・ベルナス"} the second must lie at or after
        // the first.
        size_t at = 0;
        for (const char* s : c.shows) {
            const auto found = text.find(s, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << s << "\n" << text;
            // On a miss at stays put, so one absent text does not make every later one fail too.
            at = found == std::string::npos ? at : found;
        }
        // An empty list is stricter than the order check: the export must not have written
        // anything.
        if (c.shows.empty()) {
            EXPECT_EQ(text, "") << c.name;
        }
    }
}

// The text exports return a pointer to the library's own text; the "2" variants copy into the
// caller's buffer and return the length.
TEST_F(Exports, InstallCheckAndFilesTexts) {
    given(kBareWindows7);
    auto* check = symbol<const char*(const char*)>("OB_Install_Check");
    auto* check2 = symbol<int32_t(const char*, char*)>("OB_Install_Check2");
    auto* files = symbol<const char*(const char*)>("OB_Install_Files");
    auto* files2 = symbol<int32_t(const char*, char*)>("OB_Install_Files2");

    // "MLB" comes back as "BLM": the letters are not returned in the order given.
    EXPECT_STREQ(check("MLB"), "BLM");
    const char* kept = check("A");
    EXPECT_STREQ(kept, "A");
    EXPECT_STREQ(files("AB"), "VS\\2010CP\\vcredist_x86.exe;BDE\\bde.exe;");
    // kept is checked after OB_Install_Files has run, so one export's returned text is not
    // overwritten by another export's call.
    EXPECT_STREQ(kept, "A"); // valid until the next call of the same export

    EXPECT_EQ(check2("BAM", nullptr), 3); // a null buffer gets the length only
    char buffer[64] = "untouched";
    EXPECT_EQ(check2("", buffer), 0);
    EXPECT_STREQ(buffer, "untouched"); // an empty text is not copied
    EXPECT_EQ(check2("BAM", buffer), 3);
    EXPECT_STREQ(buffer, "BAM");
    // 45 is "SpeechPlatform" (14), the backslash (1), the 29-character file name and the closing
    // ';' (1); the terminating null is not counted.
    EXPECT_EQ(files2("J", nullptr), 45);
    EXPECT_EQ(files2("J", buffer), 45);
    EXPECT_STREQ(buffer, "SpeechPlatform\\MSSpeech_TTS_ja-JP_Haruka.msi;");
}

TEST_F(Exports, ReportsTestDialogsAndCleaning) {
    given(kReadyMachine);
    symbol<void()>("Test_Precondition_Info")();
    EXPECT_NE(shown().find("OSの種類 : Windows 10"), std::string::npos) << shown();

    given(kBareWindows7);
    // The last argument picks the kind of message; kind 2 shows a confirmation.
    symbol<void(HostprobeWindow, const char*, const char*, const char*, int32_t, int32_t)>("Test_Message")(
        nullptr, "D:\\", "B", "ベガ;", 4, 2);
    EXPECT_NE(shown().find("[confirm]"), std::string::npos) << shown();
    EXPECT_NE(shown().find("  必要なプログラムのインストールを開始します。"), std::string::npos) << shown();

    // Nothing to see from outside but that it returns; the rule itself is tested on the core.
    given(kReadyMachine);
    symbol<void()>("IS_UnInstallInfoClean")();
    EXPECT_EQ(shown(), "");
}
