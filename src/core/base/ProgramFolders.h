#pragma once
// Where the program finds its data and keeps its per-user work files, the instance lock, and the
// medium numbers of an index file. All folders are native paths without a trailing separator; join
// names with operator/.

#include <cstdint>
#include <filesystem>
#include <pugixml.hpp>

namespace veritan {

// The read-only program data (OwnerDat, BIN, Hlp, Img): ProgramFolderBeside the executable's folder.
std::filesystem::path ProgramFolder();

// The program data of executables in executableFolder: its sub-folder "Veritan" where that exists (a
// build tree, or a copy kept together), else the installed data folder of the same prefix
// (prefix/bin -> prefix/share/veritan) where that exists, else the sub-folder "Veritan" again (so that
// a message about missing data names the folder beside the executable).
std::filesystem::path ProgramFolderBeside(const std::filesystem::path& executableFolder);

// ProgramFolder + "OwnerDat", then "Zarad" for kind 1, "Agri" for 2, "Harbor" for 3; nothing more
// for any other kind.
std::filesystem::path OwnerDataFolder(uint8_t kind);

// ProgramFolder + "BIN".
std::filesystem::path BinFolder();

// The per-user folder for work files: $XDG_DATA_HOME (or ~/.local/share) + VARNEL/Veritan here,
// %LOCALAPPDATA% (or %APPDATA%) + VARNEL\Veritan on Windows. Not created by this call.
std::filesystem::path WorkRootFolder();

// WorkRootFolder + a unique name derived from "InspWork"; decided on the first call and then fixed
// for the life of the process (deleting and re-creating the folder reuses the name). Not created.
// The first call also makes this process the folder's owner: it holds a lock on the file beside the
// folder (its name + ".lock") until ReleaseWorkFolder or its end (the system releases the lock of a
// crashed process), and DeleteStaleWorkFolders leaves an owned folder alone.
std::filesystem::path WorkFolder();

// The end of a run: deletes this process's work folder with its lock file and gives up the
// ownership; a later WorkFolder() chooses and owns a folder anew. Never throws.
void ReleaseWorkFolder();

// Deletes every folder (not file) under WorkRootFolder whose name begins with "InspWork" and that no
// running process owns, with all its contents, and the lock files that nobody holds any more.
// Failures are ignored.
void DeleteStaleWorkFolders();

// Some running process (this one included) owns the work folder.
bool WorkFolderOwned(const std::filesystem::path& folder);

// Test hooks: redirect the executable's folder (ProgramFolder becomes ProgramFolderBeside(folder)) and the
// work root (an empty path restores the default); forget the chosen work folder (its ownership is
// given up, the folder is left as it is). For whole
// processes (end-to-end runs) the environment variables VERITAN_PROGRAM_FOLDER (the ProgramFolder
// itself, e.g. the source tree's data/Veritan) and VERITAN_WORK_ROOT (the WorkRootFolder itself)
// do the same; the test hooks win over them.
void setExecutableFolderForTesting(const std::filesystem::path& folder);
void setWorkRootForTesting(const std::filesystem::path& folder);
void resetWorkFolderForTesting();

// Marks this process as a running instance for its whole life: a lock file in WorkRootFolder held
// with a shared lock. Several instances may run at once; the lock only tells a starting instance
// whether it is alone, so that it never deletes the work folder of a running one. The system
// releases the lock when a process ends, crashed or not.
class InstanceLock {
public:
    // Takes the lock (creating WorkRootFolder when needed). When that fails (no writable work
    // root) the object holds nothing and wasFirst() is false, so nothing gets deleted.
    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool held() const { return m_handle != invalidHandle; }
    // No other instance held the lock when this one took it: stale work folders may be deleted.
    bool wasFirst() const { return m_first; }

    // Whether some holder of the lock exists. Ask before taking this process's own lock: once this
    // process holds one, it counts itself.
    static bool otherInstanceRunning();

    static std::filesystem::path lockFilePath();

private:
    static constexpr intptr_t invalidHandle = -1;
    intptr_t m_handle = invalidHandle;
    bool m_first = false;
};

// Start-up rule: take the instance lock and, when no other instance runs, delete stale work
// folders. The lock must be kept until the process ends.
void StartInstance(InstanceLock& lock);

// The integer children "メディア総枚数" and "メディア番号" of the first child element of an index
// file's document element; -1 when the element is absent, the node is absent or the value is not
// an integer.
int MediaCountOf(pugi::xml_node documentElement);
int MediaNumberOf(pugi::xml_node documentElement);

} // namespace veritan
