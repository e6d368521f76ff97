// The product menu, the test dialogs and the removal of orphaned installer information.
#include "Fixture.h"

#include <gtest/gtest.h>

using namespace hostprobe;
using namespace hostprobe::test;

using Lines = std::vector<std::string>;

// parseEnvMenu reads CRLF-separated records of three lines each: name, conditions and
// prerequisites. A record cut short at the end, here 半端 alone, is dropped. An empty third line
// gives an empty prerequisite string.
TEST(EnvMenu, ParseAndMerge) {
    const auto items =
        parseEnvMenu("ベルナス\r\n0235\r\nBAH\r\nタリス\r\n0MN\r\nAM\r\nベガ\r\n0\r\n\r\n半端\r\n");
    ASSERT_EQ(items.size(), 3u); // the incomplete last product is not offered
    EXPECT_EQ(items[1].name, "タリス");
    EXPECT_EQ(items[1].conditions, "0MN");
    EXPECT_EQ(items[2].prerequisites, "");

    // mergeSelection joins the chosen items in the order given, not menu order, and ends each name
    // with a semicolon. Conditions and prerequisites keep only the first of each letter: "0MN"
    // plus "0235" gives "0MN235", and "AM" plus "BAH" gives "AMBH".
    const auto s = mergeSelection(items, {1, 0});
    EXPECT_EQ(s.productNames, "タリス;ベルナス;");
    EXPECT_EQ(s.conditions, "0MN235");
    EXPECT_EQ(s.prerequisites, "AMBH");
}

TEST(EnvMenu, MenuMode) {
    const std::string menuFile =
        "file \"D:\\SETUP\\ENVMENU.DAT\" content=\"ベルナス\\n0\\nB\\nタリス\\n0N\\nB\\n\"\n";
    // Each case runs menuMode from D:\Setup and checks the result and the last message shown. The
    // menu file is written as D:\SETUP\ENVMENU.DAT, and the cases still expect it to be found. A
    // declined prerequisite ends with the same text failureMessage gives for mode 4.
    struct Case {
        const char* name;
        std::string description;
        const char* script;
        bool ok;
        Lines lastMessage;
    } cases[] = {
        {"no menu file",
         kReadyMachine,
         "menu 0",
         false,
         {"チェックを中止しました。", "プログラムを終了します。"}},
        {"closed without starting",
         std::string(kReadyMachine) + menuFile,
         "menu close",
         false,
         {"チェックを中止しました。", "プログラムを終了します。"}},
        {"ready",
         std::string(kReadyMachine) + menuFile,
         "menu 0 1",
         true,
         {"チェックが完了しました。", "ソフトを使用できる環境が整っています。", "",
          "このプログラムを終了後、お持ちのソフトをインストールしてください。", "プログラムを終了します。"}},
        {"prerequisite declined",
         std::string(kBareWindows7) + menuFile,
         "menu 0\nconfirm no",
         false,
         {"必要な外部プログラムがすべてインストールされませんでした。", "", "・BDE 5.2", "",
          "コンピューターを再起動して、再度インストールを行ってください。", "プログラムを終了します。"}},
    };
    for (const auto& c : cases) {
        Probe probe(c.description, c.script);
        probe.hp->setBaseFolder("D:\\Setup");
        EXPECT_EQ(probe.hp->menuMode(), c.ok) << c.name;
        ASSERT_FALSE(probe.ui.messages.empty()) << c.name;
        EXPECT_EQ(probe.ui.messages.back().lines, c.lastMessage) << c.name;
    }
}

// Two products with conditions "2" and "2N" and no prerequisites. The script picks both, then
// skips at the result dialog, which is in retry mode, so menuMode returns false.
TEST(EnvMenu, CheckRunsInMenuModeWithTheMergedSelection) {
    Probe probe(std::string(kBareWindows7) +
                    "file \"D:\\EnvMenu.dat\" content=\"ベルナス\\n2\\n\\nタリス\\n2N\\n\\n\"",
                "menu 0 1\nresult skip");
    probe.hp->setBaseFolder("D:\\");
    EXPECT_FALSE(probe.hp->menuMode());
    ASSERT_EQ(probe.ui.menus.size(), 1u);
    EXPECT_EQ(probe.ui.menus[0], (Lines{"ベルナス", "タリス"}));
    ASSERT_EQ(probe.ui.results.size(), 1u);
    EXPECT_TRUE(probe.ui.results[0].retryMode);
    EXPECT_EQ(probe.ui.results[0].rows.size(), 2u); // Excel and OpenGL
    ASSERT_EQ(probe.ui.boxes.size(), 1u);
    // substr(0, 15) takes 15 bytes, which is five three-byte UTF-8 characters, so only the start
    // of the box text is compared.
    EXPECT_EQ(probe.ui.boxes[0].text.substr(0, 15), "弊社ソフト"); // two products
}

// Kinds 0 and 1 open the result dialog, kind 2 the confirmation, and kinds 3 to 6 an information
// message box. Only the first transcript line, up to its newline, is compared.
TEST(TestMessages, EachKindShowsItsDialog) {
    struct Case {
        int kind;
        const char* first; // first transcript line
    } cases[] = {
        {0, "[result retry=0]"},  {1, "[result retry=0]"},  {2, "[confirm]"},
        {3, "[message 情報 OK]"}, {4, "[message 情報 OK]"}, {5, "[message 情報 OK]"},
        {6, "[message 情報 OK]"},
    };
    for (const auto& c : cases) {
        Probe probe(kBareWindows7);
        probe.hp->testMessage("2B", "ベガ;", 0, c.kind);
        ASSERT_EQ(probe.ui.transcript.size(), 1u) << c.kind;
        EXPECT_EQ(probe.ui.transcript[0].substr(0, probe.ui.transcript[0].find('\n')), c.first) << c.kind;
    }
    Probe basic(kBareWindows7);
    basic.hp->testMessage("2", "ベガ;", 0, 0);
    // With conditions "2" alone, the header's third line is a fixed bullet, not the passed name
    // ベガ.
    EXPECT_EQ(basic.ui.results[0].header[2], "  ・ベルナス基本部");
}

// uninstallInfoClean removes an installation-information folder, contents included, only when its
// setup.ini [Startup] InstallGuid names no Uninstall key. The key's letter case and spaces around
// = do not matter, as {B} shows. Folders with no such entry ({D}, {F}) or with no setup.ini ({E})
// are kept.
TEST(UninstallInfo, RemovesOnlyFoldersWhoseProductIsGone) {
    const std::string folders = R"(
file "C:\Program Files (x86)\InstallShield Installation Information\{A}\setup.ini" content="[Startup]\nInstallGuid={11111111-AAAA}"
file "C:\Program Files (x86)\InstallShield Installation Information\{A}\data\setup.exe"
file "C:\Program Files (x86)\InstallShield Installation Information\{B}\setup.ini" content="[Startup]\ninstallguid = {22222222-BBBB}"
file "C:\Program Files (x86)\InstallShield Installation Information\{C}\setup.ini" content="[Startup]\nInstallGuid={33333333-CCCC}"
file "C:\Program Files (x86)\InstallShield Installation Information\{D}\setup.ini" content="[Startup]\nOther=1"
folder "C:\Program Files (x86)\InstallShield Installation Information\{E}"
file "C:\Program Files (x86)\InstallShield Installation Information\{F}\setup.ini" content="InstallGuid=..\..\Run"
)";
    // {B} is listed in the 32-bit uninstall view, {C} in the 64-bit one; each library, 32- or 64-bit,
    // keeps both and removes {A} only.
    const char* const listed = R"(
key HKLM32 "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{22222222-BBBB}"
key HKLM64 "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{33333333-CCCC}"
)";
    const char* const single = R"(
key HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{22222222-BBBB}"
key HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{33333333-CCCC}"
)";
    const std::string bits[][2] = {{"bits windows=64 process=32", listed},
                                   {"bits windows=64 process=64", listed},
                                   {"bits windows=32 process=32", single}};
    // On 64-bit Windows both registry views are checked whatever the process bitness. On 32-bit
    // Windows the single HKLM view is checked.
    for (const auto& [b, keys] : bits) {
        Probe probe(std::string(kBareWindows7) + folders + keys + b);
        probe.hp->uninstallInfoClean();
        const std::string root = "C:\\Program Files (x86)\\InstallShield Installation Information\\";
        EXPECT_FALSE(probe.ws.folderExists(root + "{A}")) << b;
        EXPECT_FALSE(probe.ws.fileExists(root + "{A}\\data\\setup.exe")) << b;
        for (const char* kept : {"{B}", "{C}", "{D}", "{E}", "{F}"})
            EXPECT_TRUE(probe.ws.folderExists(root + kept)) << kept << ", " << b;
    }
}
