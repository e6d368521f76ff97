// The check: the findings dialog's content and answers, retry, skip, the .NET messages, the Excel check
// and the silent survey.
#include "Fixture.h"
#include "PreconditionDialog.h"

#include <gtest/gtest.h>

using namespace hostprobe;
using namespace hostprobe::test;

using Lines = std::vector<std::string>;

// The header has one bullet per ';'-separated name, and a trailing ';' adds no empty bullet. Mode
// 1 ends after the bullets and their blank lines, while mode 0 adds the line asking the user to
// check the contents below. Without names, only that line and two blanks remain.
TEST(ResultDialog, HeaderByProductNamesAndMode) {
    DescribedWorkstation ws(kBareWindows7);
    T_Precondition p(ws);
    EXPECT_EQ(buildPreconditionDialog(p, "2", "ベルナス;タリス;", 0).header,
              (Lines{"  以下のソフトを使用する環境が整っていません。", "", "  ・ベルナス", "  ・タリス", "",
                     "", "  下記の内容を確認して、環境を整えてください。", ""}));
    EXPECT_EQ(buildPreconditionDialog(p, "2", "ベルナス", 1).header,
              (Lines{"  以下のソフトを使用する環境が整っていません。", "", "  ・ベルナス", "", ""}));
    EXPECT_EQ(buildPreconditionDialog(p, "2", "", 0).header,
              (Lines{"  下記の内容を確認して、環境を整えてください。", "", ""}));
}

TEST(ResultDialog, FooterButtonsAndSkipNotice) {
    DescribedWorkstation ws(kBareWindows7);
    T_Precondition p(ws);
    // The notice for two names uses the same wording as the mode 0 footer, while a single name, as
    // in the mode 7 case, puts that name at the start.
    const std::string twoMessage =
        "弊社ソフトのインストールを終了します。\r\n\r\n環境を整えた後、再度インストールを実行してください。";
    // Each case gives a mode, the failed codes and the names, with the expected retry flag, footer
    // lines and skip notice; nullopt means that no notice is shown.
    struct Case {
        int mode;
        const char* failed;
        const char* names;
        bool retry;
        Lines footer;
        std::optional<std::string> notice;
    } cases[] = {
        {0,
         "2",
         "",
         false,
         {"弊社ソフトのインストールを終了します。", "",
          "環境を整えた後、再度インストールを実行してください。"},
         std::nullopt},
        {2,
         "2",
         "",
         false,
         {"弊社ソフトのインストールを終了します。", "",
          "環境を整えた後、再度インストールを実行してください。"},
         std::nullopt},
        {1,
         "2",
         "",
         false,
         {"アップデートを終了します。", "",
          "上記問題を解消した後、ベルナスを起動し［自動アップデート］メニューより［今すぐ確認］を行ってくださ"
          "い。"},
         std::nullopt},
        {3, "2", "", false, {}, std::nullopt},
        {0, "E", "", false, {"継続する場合は、「OK」ボタンを押してください。"}, std::nullopt},
        {7, "EM", "", true, {"継続する場合は、「スキップ」ボタンを押してください。"}, std::nullopt},
        {7,
         "2",
         "ベルナス;",
         true,
         {"継続する場合は、対応後「再試行」ボタンを押してください。",
          "中断する場合は、「スキップ」ボタンを押してください。"},
         "ベルナスのインストールを終了します。\r\n\r\n環境を整えた後、再度インストールを実行してください。"},
        {4,
         "2",
         "ベルナス;タリス;",
         true,
         {"継続する場合は、対応後「再試行」ボタンを押してください。",
          "中断する場合は、「スキップ」ボタンを押してください。"},
         twoMessage},
        {6,
         "2M",
         "",
         true,
         {"継続する場合は、対応後「再試行」ボタンを押してください。",
          "中断する場合は、「スキップ」ボタンを押してください。"},
         std::nullopt},
        // a failed .NET 3.5 turns a retry mode into a single OK without footer
        {5, "A", "", false, {}, std::nullopt},
    };
    // Traced from the cases: modes 0 and 2 share a footer, mode 1 has its own and mode 3 has none.
    // E alone in mode 0 ends with an OK line, and E with M in mode 7 offers only skip. The other
    // failures in modes 4, 6 and 7 turn on retry, with a retry line and a skip line. Here the
    // notice appears only for the two retry cases that give names.
    for (const auto& c : cases) {
        const auto d = buildPreconditionDialog(p, c.failed, c.names, c.mode);
        // Streaming the mode and the codes labels the case that failed.
        EXPECT_EQ(d.retryMode, c.retry) << c.mode << c.failed;
        EXPECT_EQ(d.footer, c.footer) << c.mode << c.failed;
        EXPECT_EQ(skipNotice(c.failed, c.names, c.mode), c.notice) << c.mode << c.failed;
    }
}

TEST(ResultDialog, RowsAndSavedText) {
    // kBareWindows7 ends with a newline, so the appended opengl line stands as a fact of its own.
    DescribedWorkstation ws(std::string(kBareWindows7) + "opengl \"3.0\"");
    T_Precondition p(ws);
    // Codes 2, K, E and N fail, and the names feed the remedy of the OpenGL row.
    const auto d = buildPreconditionDialog(p, "2KEN", "タリス;", 0);
    ASSERT_EQ(d.rows.size(), 3u); // K has no row
    // Rows keep the order of the codes: 06 for 2, 20 for E, then 23 for N.
    EXPECT_EQ(d.rows[0].number, "06");
    EXPECT_EQ(d.rows[1].number, "20");
    // The finding takes its version from the opengl line of the description.
    EXPECT_EQ(d.rows[2].finding, Lines{"このPCのOpenGLのVersionは 3.0 です。"});
    // The saved text is a title and a blank line, then for each row its number run straight into
    // the first finding line, a remedy heading, the remedy lines and a blank line. Every line ends
    // in \r\n, and long findings and remedies keep their own wrapping.
    EXPECT_EQ(
        d.savedText,
        "環境調査結果\r\n\r\n"
        "06「Excel」がインストールされていない\r\n【対応方法】\r\n"
        "　以下の内１つをインストールしてください。\r\n　Excel 2010 / Excel 2013 / Excel 2016 / Excel "
        "2019\r\n\r\n"
        "20古いバージョンの「Speech Platform\r\n　 Runtime」がインストールされている\r\n【対応方法】\r\n"
        "　音声読み上げの機能を利用するには「Speech Platform "
        "Runtime」をアンインストー\r\n　ルしてください。\r\n\r\n"
        "23このPCのOpenGLのVersionは 3.0 です。\r\n【対応方法】\r\n"
        "　タリスは動作基準を満たしていないため、インストールされません。\r\n\r\n");
    EXPECT_TRUE(buildPreconditionDialog(p, "2MN", "", 6).rows.size() == 1); // silent survey: no OpenGL rows
}

// Each case states check's result and how many findings dialogs and message windows it showed.
// When K fails without an OS code, only the .NET 4.6 message appears and no table does. Mode 6
// with only M and N failing fails without any window, while M and N in mode 0 show the table and
// still succeed.
TEST(Check, OutcomeByFailuresModeAndAnswer) {
    struct Case {
        const char* name;
        std::string description;
        const char* conditions;
        int mode;
        const char* script;
        bool ok;
        size_t dialogs;
        size_t messages;
    } cases[] = {
        {"all met", kReadyMachine, "0234", 0, "", true, 0, 0},
        {"E alone in mode 0 continues with OK",
         kBareWindows7 +
             std::string(
                 "folder \"C:\\Program Files (x86)\\Common Files\\Microsoft Shared\\Speech\\Platform\\v10\""),
         "0E", 0, "", true, 1, 0},
        {"Excel missing in mode 0", kBareWindows7, "2345", 0, "", false, 1, 0},
        {"skipped in mode 7", kBareWindows7, "2", 7, "result skip", false, 1, 0},
        {"closed in mode 7 without skip notice", kBareWindows7, "2", 7, "result cancel", false, 1, 0},
        {"K with a non-OS failure still gets only the .NET 4.6 message", kBareWindows7, "2K", 0, "", false, 0,
         1},
        {"K alone", kBareWindows7, "K", 0, "", false, 0, 1},
        {"K with an OS failure gets the table", "os 5.1 workstation", "0K", 0, "", false, 1, 0},
        {"mode 6 ends silently on OpenGL", kBareWindows7, "MN", 6, "", false, 0, 0},
        {"mode 6 with other failures shows the table", kBareWindows7, "2M", 6, "", false, 1, 0},
        {"OpenGL warning in mode 0 continues", kBareWindows7, "MN", 0, "", true, 1, 0},
    };
    for (const auto& c : cases) {
        // A fresh workstation, UI and hostprobe are built per case, so no case sees another case's
        // records.
        Probe probe(c.description, c.script);
        EXPECT_EQ(probe.hp->check(c.conditions, "", c.mode), c.ok) << c.name;
        EXPECT_EQ(probe.ui.results.size(), c.dialogs) << c.name;
        EXPECT_EQ(probe.ui.messages.size(), c.messages) << c.name;
    }
}

// Declining the message makes check fail with one message, whose first button is 120 wide, and
// opens no page. In the second probe the page address comes from a value under HKCU, and checking
// L alone, with no answer scripted, opens exactly that address.
TEST(Check, DotNet46MessageOpensTheInformationPageOnItsFirstButton) {
    Probe declined(kBareWindows7, "message cancel");
    EXPECT_FALSE(declined.hp->check("K", "", 7));
    ASSERT_EQ(declined.ui.messages.size(), 1u);
    const auto& m = declined.ui.messages[0];
    EXPECT_EQ(m.lines[0], "ベルナスの動作に必要な「.NET Framework 4.6」がインストールされていません。");
    EXPECT_EQ(m.okCaption, "詳細を確認する");
    EXPECT_EQ(m.okWidth, 120);
    EXPECT_EQ(m.secondCaption, "キャンセル");
    EXPECT_TRUE(declined.ws.openedUrls().empty());

    Probe accepted(
        kBareWindows7 +
        std::string(
            R"(reg HKCU "Software\Varnel\Hostprobe" "DotNet46InfoUrl" sz "https://example.invalid/net46")"));
    EXPECT_FALSE(accepted.hp->check("L", "", 0));
    EXPECT_EQ(accepted.ws.openedUrls(), Lines{"https://example.invalid/net46"});
}

TEST(Check, RetryAfterClosingExcelResurveysAndSucceeds) {
    // The Excel window is seen by the first survey only: the user closed it before pressing retry.
    Probe probe(std::string(kReadyMachine) + "window \"XLMAIN\" \"Book1\" looks=1", "result retry");
    // With 5 failing in mode 4, the single dialog runs in retry mode. After the retry the second
    // survey no longer sees the window, so check returns true without a second dialog.
    EXPECT_TRUE(probe.hp->check("5", "ベルナス;", 4));
    ASSERT_EQ(probe.ui.results.size(), 1u);
    EXPECT_TRUE(probe.ui.results[0].retryMode);
    EXPECT_EQ(probe.ui.results[0].rows[0].finding, Lines{"「Excel」が起動している"});
}

// In mode 5 the retry brings a second dialog, since 2 still fails. The skip answer then ends check
// with false and shows one notice box, not one per dialog.
TEST(Check, SkipShowsTheNoticeOnce) {
    Probe probe(kBareWindows7, "result retry\nresult skip");
    EXPECT_FALSE(probe.hp->check("2", "ベルナス;", 5));
    EXPECT_EQ(probe.ui.results.size(), 2u);
    ASSERT_EQ(probe.ui.boxes.size(), 1u);
    EXPECT_EQ(
        probe.ui.boxes[0].text,
        "ベルナスのインストールを終了します。\r\n\r\n環境を整えた後、再度インストールを実行してください。");
}

TEST(Check, DotNet35IsOfferedAfterTheDialog) {
    // The description puts Featon.exe in the library folder, and check starts it as a quoted path
    // once the user agrees to the question.
    const std::string win8 =
        "os 6.2 workstation\nfolders library=\"C:\\Setup\"\nfile \"C:\\Setup\\Featon.exe\"\n";
    const std::string question = "「.NET Framework 3.5(.NET 2.0 および .NET 3.0 を含む)」を有効にします。";
    { // declined: nothing started
        Probe probe(win8, "box cancel");
        EXPECT_FALSE(probe.hp->check("A", "", 0));
        ASSERT_EQ(probe.ui.boxes.size(), 1u);
        EXPECT_EQ(probe.ui.boxes[0].text.substr(0, question.size()), question);
        EXPECT_TRUE(probe.ws.runs().empty());
    }
    { // the features window never shows: 25 looks 200 ms apart, then the error
        Probe probe(win8);
        EXPECT_FALSE(probe.hp->check("A", "", 0));
        ASSERT_EQ(probe.ws.runs().size(), 1u);
        EXPECT_EQ(probe.ws.runs()[0].commandLine, "\"C:\\Setup\\Featon.exe\"");
        ASSERT_EQ(probe.ui.boxes.size(), 2u);
        EXPECT_EQ(probe.ui.boxes[1].text, "「Windows の機能」の画面を呼び出すことができませんでした。");
        // 25 looks times 200 ms gives 5000 ms of pauses before the error box.
        EXPECT_EQ(probe.ui.pausedMs, 25u * 200u);
    }
    { // the window shows, is seen twice more, then the wait ends after two looks without it
        Probe probe(win8 + "window \"\" \"Windows の機能\" looks=3");
        EXPECT_FALSE(probe.hp->check("A", "", 2));
        EXPECT_EQ(probe.ui.boxes.size(), 1u);
        // In mode 2 the pauses add up to 4 × 1000 ms and no error box follows.
        EXPECT_EQ(probe.ui.pausedMs, 4u * 1000u);
    }
    { // other modes do not wait
        Probe probe(win8, "result skip");
        EXPECT_FALSE(probe.hp->check("A", "", 7));
        EXPECT_EQ(probe.ui.boxes.size(), 1u);
        // Mode 7 pauses not at all and shows just one box.
        EXPECT_EQ(probe.ui.pausedMs, 0u);
    }
}

// With the version unreadable, check fails and shows a single error box carrying the error code
// from the description.
TEST(Check, UnreadableWindowsVersionIsShownAndFails) {
    Probe probe("os-error 1150");
    EXPECT_FALSE(probe.hp->check("0C", "", 0));
    ASSERT_EQ(probe.ui.boxes.size(), 1u);
    EXPECT_EQ(probe.ui.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(probe.ui.boxes[0].text, "Windowsバージョンの取得に失敗しました。\r\nErrCode:1150");
}

// excelCheck shows a dialog only when the program file is in the given folder. Without it,
// excelCheck returns true silently. With BRISTON.EXE it returns false with one dialog, whose third
// header line names a part and whose single row is 06.
TEST(ExcelCheck, OnlyWhenOneOfTheProgramsIsThere) {
    Probe without(kBareWindows7);
    EXPECT_TRUE(without.hp->excelCheck("C:\\Prog", 0));
    EXPECT_TRUE(without.ui.results.empty());

    Probe with(kBareWindows7 + std::string("file \"C:\\Prog\\BRISTON.EXE\""));
    EXPECT_FALSE(with.hp->excelCheck("C:\\Prog", 7));
    ASSERT_EQ(with.ui.results.size(), 1u);
    EXPECT_EQ(with.ui.results[0].header[2], "  ・ベルナス基本部");
    ASSERT_EQ(with.ui.results[0].rows.size(), 1u);
    EXPECT_EQ(with.ui.results[0].rows[0].number, "06");
}

// In these cases silentSurvey never shows a findings dialog. A missing prerequisite is told in one
// message naming the first of the names unless silent is set, and either way the survey fails.
TEST(SilentSurvey, ConditionsThenPrerequisites) {
    struct Case {
        const char* name;
        const char* conditions;
        const char* prerequisites;
        bool silent;
        bool ok;
        size_t messages;
    } cases[] = {
        {"OpenGL alone ends without a dialog", "M", "", false, false, 0},
        {"met, nothing missing", "0", "", false, true, 0},
        {"a prerequisite missing is told", "0", "B", false, false, 1},
        {"a prerequisite missing, silent", "0", "B", true, false, 0},
    };
    for (const auto& c : cases) {
        Probe probe(kBareWindows7);
        EXPECT_EQ(probe.hp->silentSurvey(c.conditions, c.prerequisites, "ベルナス;タリス;", c.silent), c.ok)
            << c.name;
        EXPECT_TRUE(probe.ui.results.empty()) << c.name;
        ASSERT_EQ(probe.ui.messages.size(), c.messages) << c.name;
        if (c.messages) {
            EXPECT_EQ(probe.ui.messages[0].lines[0], "「ベルナス」 を使用する環境が整っていません。");
        }
    }
}

// One message lists the survey line by line, each value read from the description; the edition
// comes from the EditionID value appended here.
TEST(EnvironmentReport, ListsTheSurvey) {
    Probe probe(std::string(kReadyMachine) +
                R"(reg HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "EditionID" sz "Professional")");
    probe.hp->showEnvironmentReport();
    ASSERT_EQ(probe.ui.messages.size(), 1u);
    EXPECT_EQ(probe.ui.messages[0].lines,
              (Lines{"OSの種類 : Windows 10", "OSのエディション : Professional",
                     "OSのサービスパック : ", "OSのプラットフォーム : 64bit", "WI のバージョン: 0.0",
                     "DNFW FG のバージョン : 3.5.30729.4926", "DNFW FGL のバージョン: 0.0.0.0",
                     "DNFW SG のバージョン : 4.8.4084.0", "DNFW SGL のバージョン: 4.8.4084.0",
                     "Excelのバージョン（0:なし 99:対象外のExcel 他：Ver + BPC）: 16032",
                     "Excelの実行ファイルの格納場所: C:\\Office\\root\\Office16",
                     "Excelの名前: Excel 2016 または 2019（32ビット版）"}));
}

TEST(Folders, AnEmptyFolderIsNoneGiven) {
    // What lies in the caller's current folder, which an empty folder would otherwise name.
    const std::string current = std::string(kBareWindows7) + R"(
file "EnvMenu.dat" content="ベルナス\n0\n\n"
file "Amberly.exe"
file "BDE\bde.exe"
)";
    // Both the empty folder and the blank folder count as no folder given.
    for (const char* folder : {"", "  "}) {
        // The script would answer a menu, but none is shown.
        Probe menu(current, "menu 0");
        menu.hp->setBaseFolder(folder);
        // menuMode fails with the abort message before any menu appears.
        EXPECT_FALSE(menu.hp->menuMode());
        EXPECT_TRUE(menu.ui.menus.empty());
        ASSERT_EQ(menu.ui.messages.size(), 1u);
        EXPECT_EQ(menu.ui.messages[0].lines,
                  (std::vector<std::string>{"チェックを中止しました。", "プログラムを終了します。"}));

        Probe excel(current);
        // excelCheck passes silently, even though files lie in the current folder.
        EXPECT_TRUE(excel.hp->excelCheck(folder, 0));
        EXPECT_TRUE(excel.ui.results.empty());

        Probe install(current);
        install.hp->setBaseFolder(folder);
        // installStep fails and starts nothing.
        EXPECT_FALSE(install.hp->installStep("B", "", 1, 1));
        EXPECT_TRUE(install.ws.runs().empty());
    }
}
