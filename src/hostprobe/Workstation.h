#pragma once
// What the survey, the condition tests and the installers read from (and do to) the workstation. The
// Win32 implementation asks the system; the described workstation answers from a text description so
// that every rule can be exercised on any machine.
#include "Versions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hostprobe {

enum class Hive { Machine, User, ClassesRoot };
// Default: the view of the calling process. View32 and View64 name a view of a 64-bit Windows whatever
// the bitness of the process (the 32-bit one is what 64-bit programs see under "Wow6432Node"); a 32-bit
// Windows has one view, which both name.
enum class RegView { Default, View32, View64 };
enum class ExeKind { Unknown, Bits32, Bits64 };

// The kernel's version record.
struct OsVersion {
    bool ok = false;
    unsigned errorCode = 0;  // the system error when the record could not be read
    unsigned platformId = 2; // 1 = Windows 9x, 2 = NT
    unsigned major = 0, minor = 0, build = 0;
    unsigned productType = 1; // 1 workstation, 2 domain controller, 3 server
    unsigned servicePackMajor = 0;
    std::string servicePack; // e.g. "Service Pack 1"
    bool serverR2 = false;
};

// A process started by the installers; polled until it has ended.
class StartedProcess {
public:
    virtual ~StartedProcess() = default;
    // Waits up to `ms` milliseconds; true once the process has ended.
    virtual bool waitEnded(unsigned ms) = 0;
};

class Workstation {
public:
    virtual ~Workstation() = default;

    // Registry reads: nullopt / false when the key or value is missing, unreadable or of another type.
    virtual std::optional<std::string> regString(Hive, RegView, const std::string& key,
                                                 const std::string& name) const = 0;
    virtual std::optional<std::uint32_t> regInt(Hive, RegView, const std::string& key,
                                                const std::string& name) const = 0;
    virtual bool regKeyExists(Hive, RegView, const std::string& key) const = 0;

    virtual bool fileExists(const std::string& path) const = 0;
    virtual bool folderExists(const std::string& path) const = 0;
    // The version resource of a file; nullopt when it has none.
    virtual std::optional<FileVersion> fileVersion(const std::string& path) const = 0;
    virtual ExeKind exeKind(const std::string& path) const = 0;
    // Names of the sub-folders of a folder (empty when it is missing).
    virtual std::vector<std::string> subFolders(const std::string& folder) const = 0;
    // A file's bytes; nullopt when it cannot be read.
    virtual std::optional<std::string> readFile(const std::string& path) const = 0;
    virtual bool createFolder(const std::string& path) = 0;
    // Deletes a folder with all its files and folders.
    virtual bool removeTree(const std::string& path) = 0;

    virtual bool mutexExists(const std::string& name) const = 0;
    // A top-level window with this class (empty: any) and title (empty: any); optionally visible only.
    virtual bool windowExists(const std::string& className, const std::string& title,
                              bool visibleOnly) const = 0;

    virtual OsVersion osVersion() const = 0;
    virtual bool is64BitWindows() const = 0;
    virtual bool is64BitProcess() const = 0;
    virtual std::string windowsFolder() const = 0;
    virtual std::string systemFolder() const = 0;
    // The program-files and common-files folders of 32-bit programs (the installers here are 32-bit).
    virtual std::string programFilesFolder() const = 0;
    virtual std::string commonFilesFolder() const = 0;
    // The folder of the library itself (where helper programs ship).
    virtual std::string libraryFolder() const = 0;

    // OpenGL's version string from a rendering context; nullopt on any failure.
    virtual std::optional<std::string> openGlVersion() const = 0;
    // The installer service's state of a product; nullopt when it cannot be asked.
    virtual std::optional<int> msiProductState(const std::string& productCode) const = 0;

    // Starts a program with a full command line; nullptr when it cannot be started.
    virtual std::unique_ptr<StartedProcess> startProcess(const std::string& program,
                                                         const std::string& commandLine) = 0;
    virtual void openUrl(const std::string& url) = 0;
};

} // namespace hostprobe
