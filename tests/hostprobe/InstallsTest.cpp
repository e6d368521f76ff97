// Prerequisites: which apply and are installed, how their installers are run, the confirmation, the
// progress dialog and the install step.
#include "Fixture.h"

#include <gtest/gtest.h>

using namespace hostprobe;
using namespace hostprobe::test;

using Lines = std::vector<std::string>;

namespace {
std::string missingOn(const std::string& description, const char* codes) {
    DescribedWorkstation ws(description);
    T_Precondition p(ws);
    T_Installs installs;
    installs.setBaseFolder(p.info(), "D:\\");
    return installs.missing(codes);
}

// Registers a 32-bit Excel 16 through the Excel.Application CLSID and its LocalServer32 path, and
// gives the EXE a matching file version. The VSTO cases below only treat F as due once this is
// present.
const char* const kExcel2016 = R"(
reg HKCR "Excel.Application\CLSID" "" sz "{X}"
reg HKCR "CLSID\{X}\LocalServer32" "" sz "C:\O\EXCEL.EXE"
file "C:\O\EXCEL.EXE" version=16.0.1.0 exe=32
)";
// A VSTO runtime entry at version 10.0.40303. With it, F no longer counts as missing, and the
// language pack G becomes due instead.
const char* const kVstoRuntime =
    R"(reg HKLM "SOFTWARE\Microsoft\VSTO Runtime Setup\v4R" "Version" sz "10.0.40303")";
// The x86 runtime key for Visual C++ 2017, written as a path under WOW6432Node. Several cases
// below reuse it to write its Version and Installed values.
const char* const kRuntimes2017 = "SOFTWARE\\WOW6432Node\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x86";

// A medium with every installer on it.
const char* const kMedium = R"(
file "D:\BDE\bde.exe"
file "D:\VS\2010CP\vcredist_x86.exe"
file "D:\VS\2010CP\vcredist_x64.exe"
file "D:\VS\2012CP\vcredist_x64.exe"
file "D:\VSTO\vstor_redist.exe"
file "D:\VSTO\vstor40_LP_x64_jpn.exe"
file "D:\SpeechPlatform\X86_SpeechPlatformRuntime.msi"
file "D:\SpeechPlatform\MSSpeech_TTS_ja-JP_Haruka.msi"
file "D:\VS\2008CP\vcredist_x64.exe"
file "D:\VS\2017CP\vc_redist.x86.exe"
)";
} // namespace

TEST(Prerequisites, ReadyMachineMissesNothing) {
    // Asking for all ten codes on the ready machine gives an empty string, which is what missing()
    // returns when every requested prerequisite is satisfied.
    EXPECT_EQ(missingOn(kReadyMachine, "BAHFGIJKLM"), "");
}

// Each case feeds one workstation description and one request string. The result follows the order
// B A H I J K L M, as the first case shows, rather than the order asked. Repeated letters appear
// once and the unknown "x" is dropped, so "BBx" gives "B".
TEST(Prerequisites, MissingByWorkstation) {
    const std::string bare = kBareWindows7;
    const auto reg2017 = [&](const std::string& lines) { return bare + lines; };
    struct Case {
        std::string description;
        const char* codes;
        const char* missing;
    } cases[] = {
        // in prerequisite order, each once, whatever the order asked
        {bare, "MLKJIHAB", "BAHIJKLM"},
        {bare, "BBx", "B"},
        // on 32-bit Windows the 64-bit 2010 runtime never counts as missing
        {"os 6.1 workstation\nbits windows=32", "L", ""},
        // before Vista the runtimes do not apply; M needs Windows 7
        {"os 5.1 workstation", "AHKLM", ""},
        {"os 6.0 workstation", "M", ""},
        // VSTO only with Excel 2007 to 2016; the language pack waits for the runtime
        {bare, "FG", ""},
        {bare + kExcel2016, "FG", "F"},
        {bare + kExcel2016 + kVstoRuntime, "FG", "G"},
        // BDE by its administrator's version
        {bare + "file \"C:\\Program Files (x86)\\Common Files\\Borland Shared\\BDE\\bdeadmin.exe\" "
                "version=5.2.0.1",
         "B", "B"},
        // Visual C++ 2008 by the installer service's product state
        {bare + "msi \"{5FCE6D76-F5DC-37AB-B2B8-22AB8CEDB1D4}\" 5", "K", ""},
        {bare + "msi \"{5FCE6D76-F5DC-37AB-B2B8-22AB8CEDB1D4}\" 2", "K", "K"},
        {"os 6.1 workstation\nmsi \"{5FCE6D76-F5DC-37AB-B2B8-22AB8CEDB1D4}\" 5", "K", "K"}, // no msi.dll
        // Visual C++ 2017 as the runtime writes it ("v" in front), and the Installed flag
        {reg2017(std::string("reg HKLM \"") + kRuntimes2017 + "\" \"Version\" sz \"v14.16.27012.06\""), "M",
         ""},
        {reg2017(std::string("reg HKLM \"") + kRuntimes2017 + "\" \"Version\" sz \"14.15.26706\""), "M", ""},
        {reg2017(std::string("reg HKLM \"") + kRuntimes2017 + "\" \"Version\" sz \"v14.14.26429.4\""), "M",
         "M"},
        {reg2017(std::string("reg HKLM \"") + kRuntimes2017 +
                 "\" \"Version\" sz \"v14.16.27012.06\"\nreg HKLM \"" + kRuntimes2017 +
                 "\" \"Installed\" dword 0"),
         "M", "M"},
        // the 32-bit runtime's entry is read in the 32-bit view by the 64-bit library too; its place in
        // the 64-bit view does not count
        {bare + "bits process=64\nreg HKLM64 \"" + kRuntimes2017 + "\" \"Version\" sz \"v14.16.27012.06\"",
         "M", ""},
        {bare + "bits process=64\nreg HKLM32 \"SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x86\" "
                "\"Version\" sz \"v14.16.27012.06\"",
         "M", ""},
        {bare + "bits process=64\nreg HKLM64 \"SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x86\" "
                "\"Version\" sz \"v14.16.27012.06\"",
         "M", "M"},
        {"os 6.1 workstation\nbits windows=32\nreg HKLM "
         "\"SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x86\" "
         "\"Version\" sz \"v14.16.27012.06\"",
         "M", ""},
        // speech components by their folders
        {bare +
             "folder \"C:\\Program Files (x86)\\Common Files\\Microsoft Shared\\Speech\\Platform\\v11.0\"\n"
             "folder \"C:\\Program Files (x86)\\Common Files\\Microsoft Shared\\Speech\\Tokens\\Other\"",
         "IJ", "J"},
    };
    // All rows share one test, so the streamed codes and description show which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(missingOn(c.description, c.codes), c.missing) << c.codes << " on\n" << c.description;
}

// The workstation holds every installer from kMedium plus msiexec.exe in system32, so each find()
// below resolves to an existing program.
TEST(Prerequisites, ProgramsAndCommandLinesFromTheMedium) {
    DescribedWorkstation ws(std::string(kBareWindows7) + kMedium +
                            "file \"C:\\Windows\\system32\\msiexec.exe\"");
    T_Precondition p(ws);
    T_Installs installs;
    installs.setBaseFolder(p.info(), "D:\\");
    struct Case {
        char code;
        const char* program;
        const char* normal;
        const char* unattended;
    } cases[] = {
        {'B', "D:\\BDE\\bde.exe", "", "-z \"lp0=\"s\"\""},
        {'H', "D:\\VS\\2012CP\\vcredist_x64.exe", "", "/q /norestart"},
        {'I', "C:\\Windows\\system32\\msiexec.exe",
         "/i \"D:\\SpeechPlatform\\X86_SpeechPlatformRuntime.msi\" /qb",
         "/i \"D:\\SpeechPlatform\\X86_SpeechPlatformRuntime.msi\" /qn"},
        {'G', "D:\\VSTO\\vstor40_LP_x64_jpn.exe", "", "/q"},
    };
    for (const auto& c : cases) {
        const auto* info = installs.find(c.code);
        // find() yields a pointer, and the assertion stops the test before a null one is read.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->program, c.program) << c.code;
        EXPECT_EQ(info->normalCommandLine, c.normal) << c.code;
        EXPECT_EQ(info->unattendedCommandLine, c.unattended) << c.code;
    }
    // installerFiles() lists medium-relative paths in the order asked, not in prerequisite order,
    // each followed by a semicolon. M, B, F gives the 2017 runtime, then BDE, then the VSTO
    // runtime.
    EXPECT_EQ(installs.installerFiles("MBF"),
              "VS\\2017CP\\vc_redist.x86.exe;BDE\\bde.exe;VSTO\\vstor_redist.exe;");

    // an installer missing from the medium leaves nothing to run
    T_Installs elsewhere;
    // The same survey with a root of E:\, where no installer file exists, so B's program and
    // unattended command line both come back empty.
    elsewhere.setBaseFolder(p.info(), "E:\\");
    EXPECT_EQ(elsewhere.find('B')->program, "");
    EXPECT_EQ(elsewhere.find('B')->unattendedCommandLine, "");
}

TEST(Prerequisites, ConfirmationTable) {
    // A 32-bit Windows 7 with no prerequisites present. The dialog texts checked below vary with
    // the mode argument and the codes asked.
    DescribedWorkstation ws("os 6.1 workstation\nbits windows=32");
    T_Precondition p(ws);
    T_Installs installs;
    installs.setBaseFolder(p.info(), "D:\\");
    // A code string of blanks yields no dialog, even though a product name is given.
    EXPECT_FALSE(installs.confirmDialog("ベルナス;", 0, "  "));
    // Two product names, mode 4, and codes B and K. Each semicolon-terminated name becomes its own
    // bullet line in the header.
    const auto d = installs.confirmDialog("ベルナス;タリス;", 4, "BK");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->header,
              (Lines{"  以下のソフトを使用する環境が整っていません。", "", "  ・ベルナス", "  ・タリス", "",
                     "  下記のプログラムをインストールする必要があります。", ""}));
    // Columns are aligned by display width, with double-byte characters counted twice. The total
    // row sums the rows above it: 11.66 + 4.27 = 15.93 MB and 1.2 + 0.5 = 1.7 minutes.
    EXPECT_EQ(d->table, (Lines{
                            "               プログラム名                     容量        目安",
                            "BDE 5.2                                     11.66 MB      1.2 分",
                            "Visual C++ 2008 Redistributable (32bit)      4.27 MB      0.5 分",
                            "",
                            "                                    合計：  15.93 MB      1.7 分",
                        }));
    EXPECT_EQ(d->footer,
              (Lines{"", "  必要なプログラムのインストールを開始します。", "", "  よろしいですか？"}));
    // In mode 7 the footer says the products' own installation follows once the programs are
    // installed.
    EXPECT_EQ(installs.confirmDialog("", 7, "B")->footer,
              (Lines{"", "  必要なプログラムをインストール後、ベルナスシリーズのインストール",
                     "  を開始します。", "", "  よろしいですか？"}));
    // Mode 7 also leaves the header empty.
    EXPECT_TRUE(installs.confirmDialog("", 7, "B")->header.empty());
    // Mode 1 leaves the footer empty.
    EXPECT_TRUE(installs.confirmDialog("", 1, "B")->footer.empty());
}

// failureMessage puts a fixed first line, then one bullet per failed prerequisite by display name,
// then a closing line chosen by mode.
TEST(Prerequisites, FailureMessageByMode) {
    T_Installs installs;
    DescribedWorkstation ws(kBareWindows7);
    T_Precondition p(ws);
    // An empty base folder is enough here, since only names are checked.
    installs.setBaseFolder(p.info(), "");
    const Lines start{"必要な外部プログラムがすべてインストールされませんでした。",
                      "",
                      "・BDE 5.2",
                      "・Speech Platform Runtime",
                      "",
                      "コンピューターを再起動して、再度インストールを行ってください。"};
    // with() appends the given final line to the shared start, or nothing when passed null.
    const auto with = [&](const char* last) {
        auto l = start;
        if (last)
            l.push_back(last);
        return l;
    };
    // Modes 0 and 7 end with the install-ending line, mode 4 ends with the program-ending line,
    // and mode 3 adds no line. The kind is 2 for mode 0.
    EXPECT_EQ(installs.failureMessage(0, "BI").lines, with("インストールを終了します。"));
    EXPECT_EQ(installs.failureMessage(7, "BI").lines, with("インストールを終了します。"));
    EXPECT_EQ(installs.failureMessage(4, "BI").lines, with("プログラムを終了します。"));
    EXPECT_EQ(installs.failureMessage(3, "BI").lines, with(nullptr));
    EXPECT_EQ(installs.failureMessage(0, "BI").kind, 2);
}

// installStep asks once, then runs the missing installers in prerequisite order: B before M,
// although M was asked first. It then surveys again, so a second call finds nothing missing.
TEST(InstallStep, RunsMissingInstallersInOrderAndResurveys) {
    // Each installer, when run, leaves what its test looks for.
    const std::string description = std::string(kBareWindows7) + kMedium + R"(
on-run "D:\BDE\bde.exe" file "C:\Program Files (x86)\Common Files\Borland Shared\BDE\bdeadmin.exe" version=5.2.0.2
on-run "D:\VS\2017CP\vc_redist.x86.exe" reg HKLM "SOFTWARE\WOW6432Node\Microsoft\VisualStudio\14.0\VC\Runtimes\x86" "Version" sz "v14.20.0.0"
)";
    Probe probe(description);
    probe.hp->setBaseFolder("D:\\");
    EXPECT_TRUE(probe.hp->installStep("MB", "ベルナス;", 0, 0));
    ASSERT_EQ(probe.ws.runs().size(), 2u);
    // Interactive runs pass only the quoted program, which matches B's empty normal command line.
    EXPECT_EQ(probe.ws.runs()[0].commandLine, "\"D:\\BDE\\bde.exe\"");
    EXPECT_EQ(probe.ws.runs()[1].commandLine, "\"D:\\VS\\2017CP\\vc_redist.x86.exe\"");
    EXPECT_EQ(probe.ui.confirms.size(), 1u);

    // nothing missing any more: no question, nothing run
    EXPECT_TRUE(probe.hp->installStep("MB", "ベルナス;", 0, 0));
    EXPECT_EQ(probe.ws.runs().size(), 2u);
}

// Each row fixes the mode, the variant and a fixture script, then counts the confirmations,
// messages and runs. Only B is requested.
TEST(InstallStep, OutcomesAndMessages) {
    const std::string medium = std::string(kBareWindows7) + kMedium;
    struct Case {
        const char* name;
        std::string description;
        int mode, variant;
        const char* script;
        bool ok;
        size_t confirms, messages, runs;
    } cases[] = {
        {"declined", medium, 0, 2, "confirm no", false, 1, 0, 0},
        {"declined in the menu mode is told", medium, 4, 0, "confirm no", false, 1, 1, 0},
        {"installer ran but left it missing", medium, 5, 0, "", false, 1, 1, 1},
        {"installer not on the medium", kBareWindows7, 7, 2, "", false, 1, 1, 0},
        {"unattended: no question, no message", medium, 3, 1, "", false, 0, 0, 1},
    };
    // A fresh Probe per case keeps each case's recorded confirmations, messages and runs separate.
    for (const auto& c : cases) {
        Probe probe(c.description, c.script);
        probe.hp->setBaseFolder("D:\\");
        EXPECT_EQ(probe.hp->installStep("B", "", c.mode, c.variant), c.ok) << c.name;
        EXPECT_EQ(probe.ui.confirms.size(), c.confirms) << c.name;
        EXPECT_EQ(probe.ui.messages.size(), c.messages) << c.name;
        EXPECT_EQ(probe.ws.runs().size(), c.runs) << c.name;
        // Only the unattended case uses variant 1, and its run appends BDE's unattended arguments
        // to the quoted program.
        if (c.runs && c.variant == 1) {
            EXPECT_EQ(probe.ws.runs()[0].commandLine, "\"D:\\BDE\\bde.exe\" -z \"lp0=\"s\"\"") << c.name;
        }
        // The third message line is the first bullet, so it names BDE 5.2 whichever way the step
        // failed.
        if (c.messages) {
            EXPECT_EQ(probe.ui.messages[0].lines[2], "・BDE 5.2") << c.name;
        }
    }
}

// G does not count as missing until the VSTO runtime is present. The first step therefore runs
// only the runtime, and its resurvey leaves G missing. A second step then installs the language
// pack.
TEST(InstallStep, LanguagePackFollowsTheRuntimeOnALaterRun) {
    const std::string description = std::string(kBareWindows7) + kExcel2016 + kMedium + R"(
on-run "D:\VSTO\vstor_redist.exe" reg HKLM "SOFTWARE\Microsoft\VSTO Runtime Setup\v4R" "Version" sz "10.0.60910"
on-run "D:\VSTO\vstor40_LP_x64_jpn.exe" reg HKLM "SOFTWARE\Microsoft\VSTO Runtime Setup\v4R_1041" "Version" sz "10.0.60910"
)";
    Probe probe(description);
    probe.hp->setBaseFolder("D:\\");
    EXPECT_TRUE(probe.hp->installStep("FG", "", 0, 1));
    ASSERT_EQ(probe.ws.runs().size(), 1u);
    EXPECT_EQ(probe.ws.runs()[0].program, "D:\\VSTO\\vstor_redist.exe");
    EXPECT_EQ(probe.hp->installs().missing("FG"), "G");
    EXPECT_TRUE(probe.hp->installStep("FG", "", 0, 1));
    EXPECT_EQ(probe.ws.runs().size(), 2u);
    EXPECT_EQ(probe.hp->installs().missing("FG"), "");
}

// timerInterval spreads the estimated minutes over 100 bar steps. For example, 1.2 minutes is
// 72000 ms, and dividing by 100 gives 720. Results below 1 ms, as for 0 or 0.00001 minutes, are
// raised to 1.
TEST(InstallProgress, TimerSteps) {
    struct Case {
        double minutes;
        unsigned ms;
    } cases[] = {{0.5, 300}, {1.2, 720}, {3.0, 1800}, {0.3, 180}, {0.0, 1}, {0.00001, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(T_Installs::timerInterval(c.minutes), c.ms) << c.minutes;
}

TEST(InstallProgress, BarLabelsAndTimerCap) {
    // Three installers; the timer would run the bar far past its share while the second one runs.
    Probe probe(std::string(kBareWindows7) + kMedium, "ticks 150");
    probe.hp->setBaseFolder("D:\\");
    probe.hp->installs().installWithProgress(probe.ui, probe.ws, "BAM");
    const auto& e = probe.ui.progress;
    const Lines expected{"open 300",
                         "label 「BDE 5.2」 をインストール中...",
                         "status インストール状況： 1 / 3",
                         "position 0",
                         "timer 720",
                         "stop",
                         "position 100",
                         "label 「Visual C++ 2010 Redistributable (32bit)」 をインストール中...",
                         "status インストール状況： 2 / 3",
                         "position 100",
                         "timer 300",
                         "stop",
                         "position 200",
                         "label 「Visual C++ 2017 Redistributable (32bit)」 をインストール中...",
                         "status インストール状況： 3 / 3",
                         "position 200",
                         "timer 600",
                         "stop",
                         "position 300",
                         "close"};
    // Ticks move the bar one step at a time and never reach the next hundred; the rest is the run itself.
    Lines withoutTicks;
    int highest = 0;
    for (const auto& line : e) {
        // Positions that are not whole hundreds are timer ticks. They are set aside and only their
        // maximum is kept, leaving a fixed sequence of labels, statuses, whole-hundred positions
        // and timer starts to compare.
        if (line.rfind("position ", 0) == 0 && std::stoi(line.substr(9)) % 100 != 0) {
            highest = std::max(highest, std::stoi(line.substr(9)));
            continue;
        }
        withoutTicks.push_back(line);
    }
    EXPECT_EQ(withoutTicks, expected);
    // For the third installer, at index 2, the cap is 2 × 100 + 99 = 299, so ticks never reach the
    // 300 that is set when it ends.
    EXPECT_EQ(highest, 299); // capped at i x 100 + 99
    EXPECT_EQ(probe.ui.pausedMs, 1500u);
    EXPECT_EQ(probe.ws.runs().size(), 3u);
    EXPECT_EQ(probe.ws.runs()[1].commandLine,
              "\"D:\\VS\\2010CP\\vcredist_x86.exe\" /q /norestart"); // unattended
}

// The abort request comes during the second installer, and the box asks whether to stop. "yes"
// lets the second installer finish, disables the abort control once and skips the third. "no" runs
// all three. Either way the dialog ends with close.
TEST(InstallProgress, AbortDuringTheSecondOfThreeLetsItFinishAndSkipsTheThird) {
    for (const char* answer : {"yes", "no"}) {
        Probe probe(std::string(kBareWindows7) + kMedium, std::string("abort-at 2\nbox ") + answer);
        probe.hp->setBaseFolder("D:\\");
        probe.hp->installs().installWithProgress(probe.ui, probe.ws, "BAM");
        ASSERT_EQ(probe.ui.boxes.size(), 1u);
        EXPECT_EQ(probe.ui.boxes[0].text,
                  "環境設定プログラムのインストールを中止します。\r\n\r\nよろしいですか？");
        const bool aborted = std::string(answer) == "yes";
        ASSERT_EQ(probe.ws.runs().size(), aborted ? 2u : 3u) << answer;
        EXPECT_EQ(probe.ws.runs()[1].program, "D:\\VS\\2010CP\\vcredist_x86.exe");
        const auto& e = probe.ui.progress;
        EXPECT_EQ(std::count(e.begin(), e.end(), "abort-enabled 0"), aborted ? 1 : 0) << answer;
        EXPECT_EQ(e.back(), "close");
    }
}

TEST(InstallProgress, WaitsForEachInstallerToEnd) {
    // The second installer needs several looks before it ends; the third starts only after that.
    Probe probe(std::string(kBareWindows7) + kMedium + "polls \"D:\\VS\\2010CP\\vcredist_x86.exe\" 5");
    probe.hp->setBaseFolder("D:\\");
    probe.hp->installs().install(probe.ui, probe.ws, "BAM", true);
    ASSERT_EQ(probe.ws.runs().size(), 3u);
    // Three runs with the 2017 runtime last show that the extra polls on the second installer
    // delayed the third without skipping it.
    EXPECT_EQ(probe.ws.runs()[2].program, "D:\\VS\\2017CP\\vc_redist.x86.exe");
}
