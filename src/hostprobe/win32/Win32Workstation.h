#pragma once
// The workstation as Windows reports it.
#include "Workstation.h"

#include <windows.h>

namespace hostprobe {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// The module this code is part of (the library, or a program that links it in): window classes are
// registered under it, so that another copy of the library never meets them.
HINSTANCE moduleInstance();
// The window classes of this code, registered under moduleInstance().
inline constexpr const wchar_t* kDialogClass = L"HostprobeDialog";
inline constexpr const wchar_t* kTableClass = L"HostprobeTable";
inline constexpr const wchar_t* kOpenGlProbeClass = L"HostprobeOpenGlProbe";
// Removes them; for when the library is unloaded (Windows keeps a library's classes otherwise).
void unregisterWindowClasses();

class Win32Workstation : public Workstation {
public:
    Win32Workstation();
    ~Win32Workstation() override;

    std::optional<std::string> regString(Hive, RegView, const std::string& key,
                                         const std::string& name) const override;
    std::optional<std::uint32_t> regInt(Hive, RegView, const std::string& key,
                                        const std::string& name) const override;
    bool regKeyExists(Hive, RegView, const std::string& key) const override;
    bool fileExists(const std::string& path) const override;
    bool folderExists(const std::string& path) const override;
    std::optional<FileVersion> fileVersion(const std::string& path) const override;
    ExeKind exeKind(const std::string& path) const override;
    std::vector<std::string> subFolders(const std::string& folder) const override;
    std::optional<std::string> readFile(const std::string& path) const override;
    bool createFolder(const std::string& path) override;
    bool removeTree(const std::string& path) override;
    bool mutexExists(const std::string& name) const override;
    bool windowExists(const std::string& className, const std::string& title,
                      bool visibleOnly) const override;
    OsVersion osVersion() const override;
    bool is64BitWindows() const override;
    bool is64BitProcess() const override;
    std::string windowsFolder() const override;
    std::string systemFolder() const override;
    std::string programFilesFolder() const override;
    std::string commonFilesFolder() const override;
    std::string libraryFolder() const override;
    std::optional<std::string> openGlVersion() const override;
    std::optional<int> msiProductState(const std::string& productCode) const override;
    std::unique_ptr<StartedProcess> startProcess(const std::string& program,
                                                 const std::string& commandLine) override;
    void openUrl(const std::string& url) override;

private:
    unsigned previousErrorMode_;
};

} // namespace hostprobe
