// The survey: Windows names and folders, Excel, .NET, OpenGL, version comparisons.
#include "Fixture.h"
#include "PreconditionInfo.h"
#include "Text.h"

#include <gtest/gtest.h>

using namespace hostprobe;
using namespace hostprobe::test;

// platform=1 selects the 95/98 family, where 4.10 with a service-pack name gives 98 SE. Server and
// r2 flags pick server names. os-error 87 leaves an empty name and server false.
TEST(Survey, WindowsNames) {
    struct Case {
        const char* description;
        const char* name;
        bool server;
    } cases[] = {
        {"os 4.0 workstation platform=1", "Windows 95", false},
        {"os 4.10 workstation platform=1 spname=\" A \"", "Windows 98 SE", false},
        {"os 4.0 workstation", "Windows NT", false},
        {"os 5.0 workstation", "Windows 2000", true},
        {"os 5.1 workstation sp=3", "Windows XP", false},
        {"os 5.2 server r2", "Windows Server 2003 R2", true},
        {"os 6.0 workstation", "Windows Vista", false},
        {"os 6.1 server", "Windows Server 2008 R2", true},
        {"os 6.3 workstation", "Windows 8.1", false},
        {"os 10.0 server", "Windows Server 2016", true},
        {"os 10.0 workstation", "Windows 10", false},
        {"os-error 87", "", false},
    };
    for (const auto& c : cases) {
        DescribedWorkstation ws(c.description);
        T_Precondition_Info info(ws);
        EXPECT_EQ(info.windows.name, c.name) << c.description;
        EXPECT_EQ(info.windows.server, c.server) << c.description;
    }
}

// system32Folder is SysWOW64 on any 64-bit Windows. nativeSystemFolder is Sysnative from a 32-bit
// process, System32 from a 64-bit one, and empty on 32-bit Windows.
TEST(Survey, SystemFoldersFollowTheBitnessOfWindowsAndProcess) {
    struct Case {
        const char* bits;
        const char* system32;
        const char* native;
    } cases[] = {
        {"bits windows=64 process=32", "C:\\WINDOWS\\SysWOW64", "C:\\WINDOWS\\Sysnative"},
        {"bits windows=64 process=64", "C:\\WINDOWS\\SysWOW64", "C:\\WINDOWS\\System32"},
        {"bits windows=32 process=32", "C:\\WINDOWS\\System32", ""},
    };
    for (const auto& c : cases) {
        // Only the system folder is described; the other folders are derived from it and the
        // bitness.
        DescribedWorkstation ws(std::string(c.bits) + "\nfolders system=\"C:\\WINDOWS\\System32\"");
        T_Precondition_Info info(ws);
        EXPECT_EQ(info.os.system32Folder, c.system32) << c.bits;
        EXPECT_EQ(info.os.nativeSystemFolder, c.native) << c.bits;
    }
}

TEST(Survey, WindowsInstallerFromItsRegistryLocationElseTheSystemFolder) {
    DescribedWorkstation plain("file \"C:\\Windows\\system32\\msiexec.exe\" version=5.0.7601.17514");
    EXPECT_EQ(T_Precondition_Info(plain).wi.path, "C:\\Windows\\system32\\msiexec.exe");
    EXPECT_EQ(T_Precondition_Info(plain).wi.version, (FileVersion{5, 0, 7601, 17514}));
    DescribedWorkstation moved(
        R"(reg HKLM "Software\Microsoft\Windows\CurrentVersion\Installer" "InstallerLocation" sz "D:\WI\")");
    EXPECT_EQ(T_Precondition_Info(moved).wi.path, "D:\\WI\\msiexec.exe");
}

// code is the major version times 1000 plus the bitness, so a 64-bit Excel 16 gives 16064. mask
// sets one bit per version confirmed by its InstallRoot: bit 10 for 16, 6 for 11 and 8 for 14.
// Version 9, or an EXE with no bitness, gives 99 and the name 不明.
TEST(Survey, ExcelVersionCodeMaskAndName) {
    const std::string server = R"(
reg HKCR "Excel.Application\CLSID" "" sz "{X}"
)";
    // localServer writes the LocalServer32 default value in the given view. The cases quote either
    // the path alone or the whole line, and the survey finds the EXE either way.
    const auto localServer = [&](const char* view, const char* line) {
        return server + "reg " + view + R"( "CLSID\{X}\LocalServer32" "" sz )" + line + "\n";
    };
    struct Case {
        std::string description;
        int code;
        unsigned mask;
        const char* name;
    } cases[] = {
        {"", 0, 0, "インストールされていません"},
        {localServer("HKCR", R"('"C:\Off\EXCEL.EXE" /automation')") +
             R"(file "C:\Off\EXCEL.EXE" version=16.0.1.1 exe=64
reg HKLM64 "Software\Microsoft\Office\16.0\Excel\InstallRoot" "Path" sz "C:\Off\")",
         16064, 1u << 10, "Excel 2016 または 2019（64ビット版）"},
        // found only through the 64-bit registry view
        {localServer("HKCR64", R"("C:\Off\EXCEL.EXE /automation")") +
             R"(file "C:\Off\EXCEL.EXE" version=14.0.1.1 exe=32)",
         14032, 0, "Excel 2010（32ビット版）"},
        // Excel 2003 and Excel 2010 both installed: two bits of the counted versions
        {localServer("HKCR", R"("C:\O11\EXCEL.EXE")") + R"(file "C:\O11\EXCEL.EXE" version=11.0.8.0 exe=32
file "C:\O14\EXCEL.EXE" version=14.0.1.1 exe=32
reg HKLM "Software\Microsoft\Office\11.0\Excel\InstallRoot" "Path" sz "C:\O11\"
reg HKCU "Software\Microsoft\Office\14.0\Excel\InstallRoot" "Path" sz "C:\O14")",
         11032, (1u << 6) | (1u << 8), "Excel 2003"},
        // an install root whose file is of another version sets no bit
        {R"(file "C:\O12\EXCEL.EXE" version=15.0.0.0
reg HKLM "Software\Microsoft\Office\12.0\Excel\InstallRoot" "Path" sz "C:\O12\")",
         0, 0, "インストールされていません"},
        // an old Excel, and one whose bitness cannot be told
        {localServer("HKCR", R"("C:\O9\EXCEL.EXE")") + R"(file "C:\O9\EXCEL.EXE" version=9.0.0.0 exe=32)", 99,
         0, "不明"},
        {localServer("HKCR", R"("C:\O15\EXCEL.EXE")") + R"(file "C:\O15\EXCEL.EXE" version=15.0.0.0)", 99, 0,
         "不明"},
    };
    for (const auto& c : cases) {
        DescribedWorkstation ws(c.description);
        T_Precondition_Info info(ws);
        EXPECT_EQ(info.excel.code, c.code) << c.description;
        EXPECT_EQ(info.excel.mask, c.mask) << c.description;
        EXPECT_EQ(info.excel.name, c.name) << c.description;
    }
}

// Three registry placements, each read by a 32-bit and by a 64-bit process, must all give the same
// code and the version-16 mask bit.
TEST(Survey, ExcelIsFoundInEitherRegistryViewByBothBitnesses) {
    // How the registry can hold one Excel: in the 32-bit view, in the 64-bit view, or as a 64-bit program
    // that reads the 32-bit view sees it under "Wow6432Node".
    const auto excel = [](std::string classes, std::string clsid, std::string machine, std::string bits) {
        // excel() writes the CLSID, LocalServer32, InstallRoot and file lines for one Excel 16 in
        // the given views.
        return "reg " + classes + R"( "Excel.Application\CLSID" "" sz "{X}")" + "\n" + "reg " + classes +
               " \"" + clsid + R"(" "" sz "C:\O\EXCEL.EXE /automation")" + "\n" + "reg " + machine +
               R"( "Software\Microsoft\Office\16.0\Excel\InstallRoot" "Path" sz "C:\O\")" + "\n" +
               R"(file "C:\O\EXCEL.EXE" version=16.0.1.1 exe=)" + bits + "\n";
    };
    struct Case {
        const char* name;
        std::string registry;
        int code;
    } cases[] = {
        {"32-bit view", excel("HKCR32", "CLSID\\{X}\\LocalServer32", "HKLM32", "32"), 16032},
        {"64-bit view", excel("HKCR64", "CLSID\\{X}\\LocalServer32", "HKLM64", "64"), 16064},
        {"under Wow6432Node", excel("HKCR64", "Wow6432Node\\CLSID\\{X}\\LocalServer32", "HKLM32", "32"),
         16032},
    };
    for (const auto& c : cases)
        for (const char* process : {"32", "64"}) {
            DescribedWorkstation ws("bits windows=64 process=" + std::string(process) + "\n" + c.registry);
            T_Precondition_Info info(ws);
            EXPECT_EQ(info.excel.code, c.code) << c.name << ", " << process << "-bit process";
            EXPECT_EQ(info.excel.mask, 1u << 10) << c.name << ", " << process << "-bit process";
        }
    // A 32-bit Windows has a single view.
    DescribedWorkstation single("bits windows=32 process=32\n" +
                                excel("HKCR", "CLSID\\{X}\\LocalServer32", "HKLM", "32"));
    EXPECT_EQ(T_Precondition_Info(single).excel.code, 16032);
}

// For code 11032, createXlStartIfNeeded adds an XLStart folder beside EXCEL.EXE. The folder is
// absent beforehand, so surveying alone creates nothing. The path is taken from LocalServer32
// despite the /e switch.
TEST(Survey, Excel2003GetsItsStartupFolderAfterAnInstallStep) {
    DescribedWorkstation ws(R"(
reg HKCR "Excel.Application\CLSID" "" sz "{X}"
reg HKCR "CLSID\{X}\LocalServer32" "" sz "C:\O11\EXCEL.EXE /e"
file "C:\O11\EXCEL.EXE" version=11.0.8.0 exe=32)");
    T_Precondition_Info info(ws);
    ASSERT_EQ(info.excel.code, 11032);
    EXPECT_FALSE(ws.folderExists("C:\\O11\\XLStart"));
    info.createXlStartIfNeeded();
    EXPECT_TRUE(ws.folderExists("C:\\O11\\XLStart"));
}

// Keys whose Install is 0 are passed over, so v3.5 is skipped and v3.0 is taken with SP 2. The
// later v2.0.50727 is ignored. framework4 reads "4.6.01055" as 4.6.1055.0.
TEST(Survey, DotNetEntriesTakeTheFirstInstalledKey) {
    DescribedWorkstation ws(R"(
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v3.5" "Install" dword 0
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v3.0" "Install" dword 1
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v3.0" "SP" dword 2
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v2.0.50727" "Install" dword 1
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v2.0.50727" "Version" sz "2.0.50727.4927"
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full" "Install" dword 1
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full" "Version" sz "4.6.01055"
)");
    T_Precondition_Info info(ws);
    EXPECT_EQ(info.dnfw.framework.text(), "3.0.0.0"); // default version of the first installed key
    EXPECT_EQ(info.dnfw.framework.servicePack, 2u);
    EXPECT_FALSE(info.dnfw.frameworkLanguagePack.installed);
    EXPECT_EQ(info.dnfw.frameworkLanguagePack.text(), "0.0.0.0");
    EXPECT_EQ(info.dnfw.framework4.text(), "4.6.1055.0");
    EXPECT_EQ(info.dnfw.folder, "C:\\Windows\\Microsoft.NET\\FrameWork");
}

// parseOpenGlVersion takes major and minor from the leading digits. A lone major, text before the
// number, an empty string or no string all give 0, 0.
TEST(Survey, OpenGlVersionString) {
    struct Case {
        std::optional<std::string> text;
        int major, minor;
    } cases[] = {
        {"4.6.0 NVIDIA 535.54", 4, 6}, {"3.1 Mesa 22.3.6", 3, 1}, {"2.1", 2, 1}, {"", 0, 0}, {"4", 0, 0},
        {"OpenGL 4.5", 0, 0},          {std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        const auto [major, minor] = parseOpenGlVersion(c.text);
        EXPECT_EQ(major, c.major) << c.text.value_or("(none)");
        EXPECT_EQ(minor, c.minor) << c.text.value_or("(none)");
    }
}

// A shorter version falls short when the minimum's extra part is non-zero ("10.0" against
// "10.0.40303") and passes when it is zero ("11.0" against "11"). "10.0.4x" does not pass.
TEST(Survey, RegistryVersionComparison) {
    struct Case {
        const char* version;
        const char* minimum;
        bool atLeast;
    } cases[] = {
        {"10.0.40303", "10.0.40303", true},
        {"10.0.60910", "10.0.40303", true},
        {"10.0", "10.0.40303", false},
        {"10.1", "10.0.40303", true},
        {"9.99.99999", "10.0.40303", false},
        {"10.0.4x", "10.0.40303", false},
        {"11", "11", true},
        {"11.0", "11", true},
        {"10.5", "11", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionAtLeast(c.version, c.minimum), c.atLeast) << c.version << " vs " << c.minimum;
}

// Full-width characters count as two columns and half-width katakana as one, so 合計：, three
// characters, has width 6. padLeft gives the 6-wide "1.2 分" two spaces to reach 8. centre splits
// 16 − 12 = 4 spaces evenly.
TEST(Survey, FixedPitchColumnsCountDoubleByteCharactersTwice) {
    EXPECT_EQ(displayWidth("BDE 5.2"), 7);
    EXPECT_EQ(displayWidth("合計："), 6);
    EXPECT_EQ(displayWidth("ｱｲｳ"), 3);
    EXPECT_EQ(padLeft("1.2 分", 8), "  1.2 分");
    EXPECT_EQ(centre("プログラム名", 16), "  プログラム名  ");
}
