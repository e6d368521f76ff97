#pragma once
// A workstation described in a few lines of text, for tests and for the library's build on systems
// without Windows. One statement per line, `#` starts a comment, values with blanks are quoted ("..." or
// '...'):
//
//   os 6.1 workstation sp=1 spname="Service Pack 1"   (or server; platform=1 for 9x; r2; build=N)
//   os-error 5                                         the version record cannot be read (error code)
//   bits windows=64 process=32
//   folders windows="C:\Windows" system="C:\Windows\system32" programfiles="C:\Program Files (x86)"
//           commonfiles="..." library="C:\Setup"       (one line)
//   reg HKLM "Software\Key" "Name" sz "text"           HKLM, HKCU, HKCR: the view of the process;
//                                                      HKLM32, HKLM64 etc.: the 32- or 64-bit view
//   reg HKLM "Software\Key" "Name" dword 1
//   key HKLM "Software\Key"
//   file "C:\Path\File.exe" version=1.2.3.4 exe=32 content="line\nline"
//   folder "C:\Path"
//   mutex "Name"
//   window "CLASS" "Title" hidden looks=3              gone after it was seen `looks` times
//   opengl "4.5.0 NVIDIA"
//   msi "{GUID}" 5
//   on-run "C:\Path\setup.exe" <statement>             applied when that program is started
//   polls "C:\Path\setup.exe" 3                        looks before that program has ended
#include "Workstation.h"

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace hostprobe {

class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DescribedWorkstation : public Workstation {
public:
    DescribedWorkstation();
    // Parses a description; throws DescriptionError naming the line on a malformed statement.
    explicit DescribedWorkstation(const std::string& description);
    void apply(const std::string& description);

    struct Run {
        std::string program, commandLine;
    };
    std::vector<Run> runs() const;
    std::vector<std::string> openedUrls() const;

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
    struct RegValue {
        bool isInt = false;
        std::string text;
        std::uint32_t number = 0;
    };
    struct File {
        std::string path;
        std::optional<FileVersion> version;
        ExeKind kind = ExeKind::Unknown;
        std::string content;
    };
    struct Window {
        std::string className, title;
        bool visible = true;
        int looks = -1; // -1: stays
    };

    struct RegWrite {
        Hive hive;
        RegView view;
        std::string key;                 // as written
        std::optional<std::string> name; // none: the key alone
        RegValue value;
    };

    void applyLine(const std::vector<std::string>& tokens, int lineNo);
    void addFolderWithParents(const std::string& path);
    // Where a key lies in the registry of this workstation: the views of a 64-bit Windows apart, the
    // 32-bit one also reachable under "Wow6432Node" as on Windows.
    std::string regKey(Hive, RegView, const std::string& key) const;
    void storeReg(const RegWrite& write);

    mutable std::recursive_mutex mutex_;
    OsVersion os_;
    bool windows64_ = true, process64_ = false;
    std::string windowsFolder_ = "C:\\Windows", systemFolder_ = "C:\\Windows\\system32",
                programFiles_ = "C:\\Program Files (x86)",
                commonFiles_ = "C:\\Program Files (x86)\\Common Files", library_ = "C:\\Hostprobe";
    std::map<std::string, RegValue> values_; // regKey + "\n" + lower-case name
    std::set<std::string> keys_;
    std::vector<RegWrite> regWrites_;            // in order, placed again when the bitness changes
    std::map<std::string, File> files_;          // lower-case path -> file
    std::map<std::string, std::string> folders_; // lower-case path -> path as written
    std::set<std::string> mutexes_;
    mutable std::vector<Window> windows_;
    std::optional<std::string> openGl_;
    std::map<std::string, int> msi_;
    std::map<std::string, std::vector<std::vector<std::string>>> onRun_;
    std::map<std::string, int> polls_;
    std::vector<Run> runs_;
    std::vector<std::string> urls_;
};

} // namespace hostprobe
