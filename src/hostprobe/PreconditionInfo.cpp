/*
 * Surveys the workstation through the Workstation interface into public fields: Windows version,
 * name and server flag, system folders, the msiexec path and version, Excel, .NET entries and the
 * OpenGL version. refresh resets each section before filling it, and the constructor runs it once.
 * The Excel code is the major version × 1000 plus 32 or 64 for the bitness, 99 when unknown and 0
 * when none is found.
 */
#include "PreconditionInfo.h"

#include "Text.h"

namespace hostprobe {

std::string DotNetEntry::text() const {
    return format("%u.%u.%u.%u", version[0], version[1], version[2], version[3]);
}

// Platform 1 is the 9x family. For the NT platform, any productType other than 1 counts as a
// server. Every major above 6 maps to Windows 10 or Server 2016. A failed record or an unknown 9x
// or 5.x or 6.x minor gives an empty name.
std::string windowsName(const OsVersion& v) {
    if (!v.ok)
        return {};
    const bool server = v.productType != 1;
    if (v.platformId == 1) {
        if (v.major == 4 && v.minor == 0)
            return "Windows 95";
        // 98 SE is told by the second service-pack character being 'A' or 'B'.
        if (v.major == 4 && v.minor == 10)
            return (v.servicePack.size() > 1 && (v.servicePack[1] == 'A' || v.servicePack[1] == 'B'))
                       ? "Windows 98 SE"
                       : "Windows 98";
        if (v.major == 4 && v.minor == 90)
            return "Windows Me";
        return {};
    }
    if (v.major <= 4)
        return "Windows NT";
    if (v.major == 5)
        switch (v.minor) {
        case 0:
            return "Windows 2000";
        case 1:
            return "Windows XP";
        case 2:
            return v.serverR2 ? "Windows Server 2003 R2" : "Windows Server 2003";
        default:
            return {};
        }
    if (v.major == 6)
        switch (v.minor) {
        case 0:
            return server ? "Windows Server 2008" : "Windows Vista";
        case 1:
            return server ? "Windows Server 2008 R2" : "Windows 7";
        case 2:
            return server ? "Windows Server 2012" : "Windows 8";
        case 3:
            return server ? "Windows Server 2012 R2" : "Windows 8.1";
        default:
            return {};
        }
    return server ? "Windows Server 2016" : "Windows 10";
}

std::string excelDisplayName(int code) {
    switch (code) {
    case 0:
        return "インストールされていません";
    case 10032:
        return "Excel 2002";
    case 11032:
        return "Excel 2003";
    case 12032:
        return "Excel 2007";
    case 14032:
        return "Excel 2010（32ビット版）";
    case 14064:
        return "Excel 2010（64ビット版）";
    case 15032:
        return "Excel 2013（32ビット版）";
    case 15064:
        return "Excel 2013（64ビット版）";
    case 16032:
        return "Excel 2016 または 2019（32ビット版）";
    case 16064:
        return "Excel 2016 または 2019（64ビット版）";
    default:
        return "不明";
    }
}

// "3.3.0 Build 27" is cut at the first space to "3.3.0", and its first two parts give (3, 3).
// Fewer than two parts, or an empty or unparseable part, gives (0, 0).
std::pair<int, int> parseOpenGlVersion(const std::optional<std::string>& text) {
    if (!text)
        return {0, 0};
    auto s = trim(*text);
    s = s.substr(0, s.find(' '));
    const auto parts = split(s, '.', true);
    if (parts.size() < 2)
        return {0, 0};
    const auto major = parseFileVersion(parts[0]), minor = parseFileVersion(parts[1]);
    if (!major || !minor || trim(parts[0]).empty() || trim(parts[1]).empty())
        return {0, 0};
    return {int(major->major), int(minor->major)};
}

T_Precondition_Info::T_Precondition_Info(Workstation& ws) : ws_(ws) {
    refresh();
}

bool T_Precondition_Info::atLeastWorkstation(unsigned major, unsigned minor) const {
    const auto& r = windows.record;
    // The record must be ok and not a server; the server variant below mirrors it.
    return r.ok && !windows.server && (r.major > major || (r.major == major && r.minor >= minor));
}

bool T_Precondition_Info::atLeastServer(unsigned major, unsigned minor) const {
    const auto& r = windows.record;
    return r.ok && windows.server && (r.major > major || (r.major == major && r.minor >= minor));
}

bool T_Precondition_Info::versionBelow(unsigned major, unsigned minor) const {
    const auto& r = windows.record;
    // Unlike the two tests above, checks neither ok nor the server flag.
    return r.major < major || (r.major == major && r.minor < minor);
}

void T_Precondition_Info::refresh() {
    // Windows and its folders
    windows = WindowsInfo{};
    windows.record = ws_.osVersion();
    windows.name = windowsName(windows.record);
    // Windows 2000 is treated as a server too, so atLeastServer accepts 5.0 only through the
    // major/minor comparison.
    windows.server = windows.name.find("Server") != std::string::npos || windows.name == "Windows 2000";
    windows.is64 = ws_.is64BitWindows();
    windows.edition = ws_.regString(Hive::Machine, RegView::Default,
                                    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "EditionID")
                          .value_or("");

    os = T_OS_Info{};
    os.windowsFolder = ws_.windowsFolder();
    os.systemFolder = ws_.systemFolder();
    // On 64-bit Windows, the first "system32" in the system folder is replaced by "SysWOW64";
    // otherwise it is the system folder itself.
    os.system32Folder =
        windows.is64 ? ireplaceFirst(os.systemFolder, "system32", "SysWOW64") : os.systemFolder;
    // A 64-bit process sees the native folder as it is; a 32-bit one only through "Sysnative".
    os.nativeSystemFolder = !windows.is64          ? std::string()
                            : ws_.is64BitProcess() ? os.systemFolder
                                                   : ireplaceFirst(os.systemFolder, "system32", "Sysnative");
    os.programFilesFolder = ws_.programFilesFolder();
    os.commonFilesFolder = ws_.commonFilesFolder();

    // Windows Installer
    wi = T_WI_Info{};
    const auto location =
        ws_.regString(Hive::Machine, RegView::Default,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Installer", "InstallerLocation");
    // A blank or absent InstallerLocation falls back to the system folder.
    wi.path =
        pathJoin(location && !trim(*location).empty() ? trim(*location) : os.systemFolder, "msiexec.exe");
    // A missing file leaves a default-constructed FileVersion.
    wi.version = ws_.fileVersion(wi.path).value_or(FileVersion{});

    surveyExcel();

    // .NET Framework
    const char* ndp = "Software\\Microsoft\\NET Framework Setup\\NDP\\";
    const auto k = [&](const char* rest) { return std::string(ndp) + rest; };
    dnfw = T_DNFW_Info{};
    dnfw.folder = pathJoin(os.windowsFolder, "Microsoft.NET\\FrameWork");
    using Keys = std::vector<std::pair<std::string, const char*>>;
    // Lists are ordered because surveyDotNet keeps the first installed key, so 3.5 wins over 3.0
    // and 2.0. The paired string is used when the key has no Version value. The 1041 subkeys hold
    // the language packs.
    const Keys fw{{k("v3.5"), "3.5.0.0"}, {k("v3.0"), "3.0.0.0"}, {k("v2.0.50727"), "2.0.0.0"}};
    const Keys fwLp{{k("v3.5\\1041"), "3.5.0.0"},
                    {k("v3.0\\Setup\\1041"), "3.0.0.0"},
                    {k("v2.0.50727\\1041"), "2.0.0.0"}};
    const auto survey = [&](const Keys& keys) { return surveyDotNet(keys); };
    dnfw.framework = survey(fw);
    dnfw.frameworkLanguagePack = survey(fwLp);
    dnfw.framework4 = survey(Keys{{k("v4\\Full"), "4.0.0.0"}});
    dnfw.framework4LanguagePack = survey(Keys{{k("v4\\Full\\1041"), "4.0.0.0"}});

    const auto [glMaj, glMin] = parseOpenGlVersion(ws_.openGlVersion());
    glMajor = glMaj, glMinor = glMin;
}

DotNetEntry
T_Precondition_Info::surveyDotNet(const std::vector<std::pair<std::string, const char*>>& keys) const {
    for (const auto& [key, defaultVersion] : keys) {
        // Only an Install DWORD equal to 1 counts. With no such key, a default, not-installed
        // entry is returned.
        if (ws_.regInt(Hive::Machine, RegView::Default, key, "Install").value_or(0) != 1)
            continue;
        DotNetEntry e;
        e.installed = true;
        e.version = versionNumbers(
            ws_.regString(Hive::Machine, RegView::Default, key, "Version").value_or(defaultVersion));
        e.servicePack = ws_.regInt(Hive::Machine, RegView::Default, key, "SP").value_or(0);
        return e;
    }
    return {};
}

void T_Precondition_Info::surveyExcel() {
    excel = T_Excel_Info{};
    // Version code and folder from the automation server's command line: the 32-bit registry view
    // first, then, on a 64-bit Windows, the 64-bit one. Both are named whatever the bitness of this
    // process, so that the 32- and the 64-bit library answer alike.
    const auto commandLine = [&](RegView view, RegView other) -> std::string {
        // The program identifier is shared by both views on most systems; the class key is not.
        auto clsid = ws_.regString(Hive::ClassesRoot, view, "Excel.Application\\CLSID", "");
        if (!clsid && windows.is64)
            clsid = ws_.regString(Hive::ClassesRoot, other, "Excel.Application\\CLSID", "");
        if (!clsid || trim(*clsid).empty())
            return {};
        return ws_.regString(Hive::ClassesRoot, view, "CLSID\\" + trim(*clsid) + "\\LocalServer32", "")
            .value_or("");
    };
    auto line = commandLine(RegView::View32, RegView::View64);
    if (trim(line).empty() && windows.is64)
        line = commandLine(RegView::View64, RegView::View32);
    // The command line is cut at the first '/' to drop switches, then unquoted.
    // "\"C:\\X\\EXCEL.EXE\" /automation" becomes C:\X\EXCEL.EXE; an opening quote without a
    // closing one keeps everything after it.
    auto exe = trim(line.substr(0, line.find('/')));
    if (exe.size() >= 2 && exe.front() == '"' && exe.back() == '"')
        exe = exe.substr(1, exe.size() - 2);
    else if (!exe.empty() && exe.front() == '"')
        exe = exe.substr(1, exe.find('"', 1) == std::string::npos ? std::string::npos : exe.find('"', 1) - 1);
    if (!exe.empty())
        if (const auto v = ws_.fileVersion(exe)) {
            excel.folder = parentFolder(exe);
            // For example, major 16 gives 16000, and the bitness step below adds 32 or 64.
            excel.code = int(v->major) * 1000;
        }

    // Installed versions, from each version's install root
    static const std::pair<unsigned, unsigned> bits[] = {{7, 2},  {8, 3},  {9, 4},  {10, 5}, {11, 6},
                                                         {12, 7}, {14, 8}, {15, 9}, {16, 10}};
    // Both hives are tried, with the version key formatted as "16.0". A bit is set only when
    // EXCEL.EXE under the install root has that exact major.
    const auto probe = [&](unsigned major, unsigned bit, RegView view) {
        for (const auto hive : {Hive::Machine, Hive::User}) {
            const auto path = ws_.regString(
                hive, view, format("Software\\Microsoft\\Office\\%.1f\\Excel\\InstallRoot", double(major)),
                "Path");
            if (!path || trim(*path).empty())
                continue;
            const auto v = ws_.fileVersion(pathJoin(trim(*path), "EXCEL.EXE"));
            if (v && v->major == major)
                excel.mask |= 1u << bit;
        }
    };
    for (const auto& [major, bit] : bits)
        probe(major, bit, RegView::View32);
    // The 64-bit view is probed only for majors 14 and up.
    if (windows.is64)
        for (const auto& [major, bit] : bits)
            if (major >= 14)
                probe(major, bit, RegView::View64);

    // Bitness
    if (excel.code > 0) {
        switch (ws_.exeKind(pathJoin(excel.folder, "EXCEL.EXE"))) {
        case ExeKind::Bits32:
            excel.code += 32;
            break;
        case ExeKind::Bits64:
            excel.code += 64;
            break;
        default:
            // An undetermined executable kind gives 99, and so does any result below 10032, such
            // as major 9 giving 9032.
            excel.code = 99;
        }
        if (excel.code > 0 && excel.code < 10032)
            excel.code = 99;
    }
    excel.name = excelDisplayName(excel.code);
}

void T_Precondition_Info::createXlStartIfNeeded() {
    // Only the 32-bit Excel 2003 code gets the XLStart folder, created under the Excel folder when
    // absent.
    if (excel.code != 11032)
        return;
    const auto folder = pathJoin(excel.folder, "XLStart");
    if (!ws_.folderExists(folder))
        ws_.createFolder(folder);
}

} // namespace hostprobe
