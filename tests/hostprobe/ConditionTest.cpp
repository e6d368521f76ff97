// Condition codes against described workstations: which fail, the dropping rules, findings and remedies.
#include "Fixture.h"

#include <gtest/gtest.h>

using namespace hostprobe;
using namespace hostprobe::test;

namespace {
// Builds a workstation from the description and returns the codes that fail among those asked.
std::string failedOn(const std::string& description, const char* conditions) {
    DescribedWorkstation ws(description);
    T_Precondition p(ws);
    return p.failedCodes(conditions);
}

// These are registry facts for the .NET 4 full install with a 4.6 version string, and kNet452
// gives a 4.5 one. Both begin with a newline, so they can be appended to kBareWindows7.
const char* const kNet46 = R"(
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full" "Install" dword 1
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full" "Version" sz "4.6.01055"
)";
const char* const kNet452 = R"(
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full" "Install" dword 1
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full" "Version" sz "4.5.51209"
)";
} // namespace

// A machine that meets every requirement fails none of these codes, so the result is empty.
TEST(Conditions, ReadyMachineMeetsEveryCode) {
    EXPECT_EQ(failedOn(kReadyMachine, "0HCIJ23456789BDGKLAEFMN"), "");
}

TEST(Conditions, FailedCodesByWorkstation) {
    // bare is a std::string so that the char arrays can be appended to it with +.
    const std::string bare = kBareWindows7;
    struct Case {
        std::string description;
        const char* conditions;
        const char* failed;
    } cases[] = {
        // no Excel: the multiple-Excel and version rows are dropped behind "2"
        {bare, "2345", "2"},
        {bare, "5432", "2"},
        // duplicates and characters outside the order have no effect
        {bare, "x22z?2", "2"},
        {bare, "", ""},
        // operating systems
        {"os 5.1 workstation", "0HCIJ", "0HCIJ"},
        {"os 5.2 server", "0HCIJ", "0H"},
        {"os 6.0 workstation", "0HCIJ", "HIJ"},
        {"os 6.0 server", "0HCIJ", "0H"},
        {"os 6.1 workstation", "0HCI", ""},
        // J believes the registry's version over the kernel's
        {"os 6.2 workstation\nreg HKLM \"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\" "
         "\"CurrentVersion\" sz \"6.0\"",
         "J", "J"},
        {"os 6.0 workstation\nreg HKLM \"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\" "
         "\"CurrentVersion\" sz \"6.3\"",
         "J", ""},
        // .NET 4.6: asked on 7 to 8.1 only
        {bare, "KL", "KL"},
        {bare + kNet452, "K", "K"},
        {bare + kNet46, "KL", "L"},
        {"os 6.0 workstation", "KL", ""},
        {"os 10.0 workstation", "KL", ""},
        {"os 5.1 workstation", "K", "K"},
        {"os 6.2 server", "K", "K"},
        {"os 6.0 server", "K", ""},
        // .NET 3.5 is required to be enabled from Windows 8 on
        {"os 6.2 workstation", "A", "A"},
        {"os 6.1 workstation", "A", ""},
        {"os 5.0 workstation", "A", "A"},
        {"os 4.10 workstation platform=1", "A", "A"},
        {"os 6.3 workstation\nreg HKLM \"Software\\Microsoft\\NET Framework Setup\\NDP\\v3.5\" \"Install\" "
         "dword 1",
         "A", ""},
        // running programs
        {bare + "mutex \"POLKA::POLKA_Execute\"\nmutex \"Mw3DView_RunMutex\"\nwindow \"XLMAIN\" \"Book1\" "
                "hidden",
         "56789BDG", "56D"},
        // OpenGL: a failed read hides the version row
        {bare, "MN", "M"},
        {bare + "opengl \"3.1 Mesa\"", "MN", "N"},
        {bare + "opengl \"3.2.0\"", "MN", ""},
        // speech components older than 11
        {bare + "folder \"C:\\Program Files (x86)\\Common Files\\Microsoft Shared\\Speech\\Platform\\v10.2\"",
         "E", "E"},
        {bare + "folder \"C:\\Program Files (x86)\\Common Files\\Microsoft Shared\\Speech\\Platform\\v11.0\"",
         "E", ""},
        {bare +
             "folder \"C:\\Program Files (x86)\\Common Files\\Microsoft "
             "Shared\\Speech\\Tokens\\TTS_MS_ja-JP_Haruka_10.0\"\n"
             "folder \"C:\\Program Files (x86)\\Common Files\\Microsoft Shared\\Speech\\Tokens\\Other_9.0\"",
         "EF", "F"},
    };
    // Traced speech cases: E fails with an older Platform folder and passes with v11.0. With no
    // Platform folder at all, E passes while the older voice tokens fail F. Streaming the
    // conditions and the description names the case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(failedOn(c.description, c.conditions), c.failed) << c.conditions << " on\n"
                                                                   << c.description;
}

// With the version unreadable, every code asked fails, 2 included, yet the callback runs only once
// for the whole call.
TEST(Conditions, UnreadableWindowsVersionFailsTheWindowsCodesWithOneMessage) {
    DescribedWorkstation ws("os-error 5");
    T_Precondition p(ws);
    std::vector<std::string> messages;
    // The handler must be set before failedCodes, which reports through it.
    p.onWindowsVersionError = [&](const std::string& m) { messages.push_back(m); };
    EXPECT_EQ(p.failedCodes("0HC2"), "0HC2");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Windowsバージョンの取得に失敗しました。\r\nErrCode:5");
}

// '0' names the OS from its version, while 'J' takes the registry's ProductName. conditionNumber
// maps '0', '2' and 'N' to "01", "06" and "23", the numbers that rows show.
TEST(Conditions, FindingsAndRemedies) {
    DescribedWorkstation ws(std::string(kBareWindows7) + R"(
reg HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "ProductName" sz "Windows 7 Professional"
opengl "3.1 Mesa")");
    T_Precondition p(ws);
    using Lines = std::vector<std::string>;
    EXPECT_EQ(p.finding('0'), (Lines{"動作環境外の「OS」", "現在のOS：Windows 7"}));
    EXPECT_EQ(p.finding('J'), (Lines{"動作環境外の「OS」", "現在のOS：Windows 7 Professional"}));
    EXPECT_EQ(p.remedy('C', ""),
              (Lines{"以下の「OS」でご使用ください。", "Windows 7 / Windows 8.1 / Windows 10",
                     "Windows Server 2008 / 2012 / 2016 / 2019"}));
    EXPECT_EQ(p.finding('4'), (Lines{"動作環境外の「Excel」", "現在のExcel：インストールされていません"}));
    EXPECT_EQ(p.finding('6'), (Lines{"「ポルカ」が起動している"}));
    EXPECT_EQ(p.remedy('G', ""), (Lines{"「セラフ」を終了してください。"}));
    // The finding keeps only the version number from "3.1 Mesa".
    EXPECT_EQ(p.finding('N'), (Lines{"このPCのOpenGLのVersionは 3.1 です。"}));
    EXPECT_EQ(conditionNumber('0'), "01");
    EXPECT_EQ(conditionNumber('2'), "06");
    EXPECT_EQ(conditionNumber('N'), "23");

    struct Case {
        const char* names;
        const char* remedy;
    } cases[] = {
        {"タリス;", "タリスは動作基準を満たしていないため、インストールされません。"},
        {"ベガ;ベルナス;", "ベガは動作基準を満たしていないため、インストールされません。"},
        {"ベガ;タリス;", "タリス・ベガは動作基準を満たしていないため、インストールされません。"},
        {"タリスX;", "は動作基準を満たしていないため、インストールされません。"},
    };
    // The OpenGL remedy keeps some names and drops others, matching whole names only. It writes
    // the kept names in a fixed order, joined by "・", whatever order they come in. An unmatched
    // name leaves no name at all before the text.
    for (const auto& c : cases)
        EXPECT_EQ(p.remedy('M', c.names), Lines{c.remedy}) << c.names;
}
