#pragma once
// The survey of the workstation, refreshed before every check.
#include "Workstation.h"

#include <array>
#include <string>

namespace hostprobe {

struct T_OS_Info {
    std::string windowsFolder, systemFolder;
    std::string system32Folder;     // where 32-bit system files live
    std::string nativeSystemFolder; // where native 64-bit system files are reached; empty on 32-bit Windows
    std::string programFilesFolder, commonFilesFolder;
};

struct T_WI_Info {
    std::string path; // msiexec.exe
    FileVersion version;
};

struct T_Excel_Info {
    unsigned mask = 0; // installed major versions, bit 2 for 7 ... bit 10 for 16
    int code = 0;      // major x 1000 + bitness (32/64); 99 for an Excel this library cannot place
    std::string folder;
    std::string name;
};

struct DotNetEntry {
    bool installed = false;
    std::array<unsigned, 4> version{0, 0, 0, 0};
    unsigned servicePack = 0;
    std::string text() const;
};

struct T_DNFW_Info {
    std::string folder;
    DotNetEntry framework, frameworkLanguagePack, framework4, framework4LanguagePack;
};

struct WindowsInfo {
    OsVersion record;
    std::string name;
    bool server = false;
    bool is64 = false;
    std::string edition;
};

std::string windowsName(const OsVersion& v);
std::string excelDisplayName(int code);
// The OpenGL version string cut at the first blank, its first two numbers; 0.0 when unreadable.
std::pair<int, int> parseOpenGlVersion(const std::optional<std::string>& text);

class T_Precondition_Info {
public:
    explicit T_Precondition_Info(Workstation& ws);
    void refresh();
    // Creates "XLStart" below the folder of an Excel 2003 when it is missing.
    void createXlStartIfNeeded();

    // "at least w.x workstation" / "at least w.x server"; false when the version record is unreadable.
    bool atLeastWorkstation(unsigned major, unsigned minor) const;
    bool atLeastServer(unsigned major, unsigned minor) const;
    bool versionBelow(unsigned major, unsigned minor) const;

    Workstation& workstation() const { return ws_; }

    T_OS_Info os;
    T_WI_Info wi;
    T_Excel_Info excel;
    T_DNFW_Info dnfw;
    int glMajor = 0, glMinor = 0;
    WindowsInfo windows;

private:
    void surveyExcel();
    DotNetEntry surveyDotNet(const std::vector<std::pair<std::string, const char*>>& keys) const;

    Workstation& ws_;
};

} // namespace hostprobe
