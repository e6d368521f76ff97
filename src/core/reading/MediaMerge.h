#pragma once
// Merging every medium of a multi-disc deliverable into one folder on a local disk, which is then read
// as a deliverable of one medium. Prompts, messages and the copy progress go through TMediaMergeUI
// (the front end implements it; tests script it), drive facts through TDriveQuery.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veritan {

// ---- what the merge needs from the platform and the user ----------------------------------------

// Facts about the drive that holds a path.
class TDriveQuery {
public:
    virtual ~TDriveQuery() = default;
    // Free bytes on the drive holding path; -1 when that cannot be determined (no medium inserted).
    virtual std::int64_t FreeSpace(const std::filesystem::path& path) const;
    // The drive is removable or optical (a disc can be changed in it).
    virtual bool IsRemovable(const std::filesystem::path& path) const;
    // The drive as messages name it: "C:", the server and share of a network path, or elsewhere the
    // mount point that holds the path.
    virtual std::string DriveName(const std::filesystem::path& path) const;
};

// The running system's drives.
const TDriveQuery& SystemDrives();

enum class TMessageKind { Information, Warning };
enum class TMediumAnswer { Ok, Cancel, SelectFolder };

// The state of the copy progress window: the media bar and the file bar with their names.
struct TCopyProgress {
    std::string Caption;
    int MediaPosition = 0;
    int MediaMax = 0;
    std::string DiskName; // the source being copied
    int FilePosition = 0;
    int FileMax = 0;
    std::string FileName; // the file copied last
};

class TMediaMergeUI {
public:
    virtual ~TMediaMergeUI() = default;
    // A message box with OK.
    virtual void ShowMessage(TMessageKind kind, const std::string& text) = 0;
    // A Yes/No question with No preselected; true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // A warning with Retry and Cancel, Retry preselected; true for Retry.
    virtual bool RetryOrCancel(const std::string& text) = 0;
    // The prompt for the next medium, with OK, Cancel and "フォルダ選択".
    virtual TMediumAnswer AskForMedium(const std::string& text) = 0;
    // A folder dialog starting at start in which only folders holding a top management file can be
    // chosen (read-only folders too); nullopt when none was chosen.
    virtual std::optional<std::filesystem::path> SelectFolder(const std::filesystem::path& start) = 0;
    // The copy progress window: shown (again) with this state, updated, hidden while a prompt is up,
    // and closed at the end.
    virtual void ShowProgress(const TCopyProgress& progress) = 0;
    virtual void UpdateProgress(const TCopyProgress& progress) = 0;
    virtual void HideProgress() = 0;
    virtual void CloseProgress() = 0;
};

// ---- top management file of a medium ----------------------------------------------------------

struct TMediumInfo {
    int Number = -1;     // "メディア番号"; -1 when missing, 0 when the file cannot be parsed
    int Count = -1;      // "メディア総枚数"; likewise
    bool Usable = false; // exists, parses, its root has a first child holding both elements
};

// The medium information of a top management file.
TMediumInfo MediumInfoOf(const std::filesystem::path& topManagementFile);

// Two top management files belong to one deliverable: their trees are equal in node kinds, names and
// texts, the text of "メディア番号" excepted. False when either cannot be loaded.
bool SameDeliverable(const std::filesystem::path& fileA, const std::filesystem::path& fileB);

// The file cannot be loaded as XML (a missing file counts as broken).
bool IsBrokenXML(const std::filesystem::path& file);

// ---- copying ----------------------------------------------------------------------------------

class TMediaMerger {
public:
    // Makes root the source and lists every file below it (hidden files included, the destination
    // excluded) in directory-listing order; the list is empty when root does not exist.
    void SetSource(const std::filesystem::path& root);
    const std::filesystem::path& Source() const { return m_source; }
    void SetDestination(const std::filesystem::path& root) { m_destination = root; }
    const std::filesystem::path& Destination() const { return m_destination; }

    // Sum of the sizes in bytes of the listed files that still exist.
    std::uintmax_t TotalSize() const;
    int FileCount() const { return static_cast<int>(m_files.size()); }
    const std::vector<std::filesystem::path>& Files() const { return m_files; }

    // Copies the folder's tree to its mapped place below the destination (created when missing),
    // overwriting files; a folder that is the destination itself (or one of ExcludedFolders) is not
    // copied into itself. Links are taken as the reader takes them: a link to a file of the source is
    // copied as that file; a link that leads out of the source, to a folder or nowhere is not followed
    // and is listed in LeftOut(), as is anything that is neither file nor folder. Copies keep their
    // permissions (files from a disc stay read-only). OnProgress is told the path of every file handled.
    // Stops at the first file that cannot be copied: false, with Error() naming it.
    bool CopyTree(const std::filesystem::path& folder);
    // Paths below the source that CopyTree left out, relative to the source, in listing order.
    const std::vector<std::filesystem::path>& LeftOut() const { return m_leftOut; }
    void ClearLeftOut() { m_leftOut.clear(); }
    const std::string& Error() const { return m_error; }
    // Folders never copied, besides the destination (the final place of a merge made elsewhere first).
    std::vector<std::filesystem::path> ExcludedFolders;
    // Copies one file; the default overwrites (see copyFileOverwrite). Replaceable so that a failing
    // disk can be stood in for.
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why)>
        CopyFile;
    // Where a path below the source lands below the destination.
    std::filesystem::path MappedPath(const std::filesystem::path& path) const;

    std::function<void(const std::string& fileName)> OnProgress;

private:
    bool isDestination(const std::filesystem::path& folder) const;

    std::filesystem::path m_source;
    std::filesystem::path m_destination;
    std::vector<std::filesystem::path> m_files;
    std::vector<std::filesystem::path> m_leftOut;
    std::string m_error;
};

// Merges all media of a deliverable into one folder and finishes the copy as a one-medium deliverable.
class TMediaReadController {
public:
    explicit TMediaReadController(TMediaMergeUI& ui, const TDriveQuery& drives = SystemDrives());

    // Merges every medium of the deliverable whose first medium is in source into destination (an
    // existing, empty folder). True when every medium was copied and the copy was finished. The copy is
    // made under a hidden name beside the destination and takes the destination's place only when it is
    // complete, so an interrupted merge never leaves a folder that reads as a merged deliverable. When
    // the user stops or a file cannot be copied or finishing fails, the destination folder is deleted.
    bool Merge(const std::filesystem::path& source, const std::filesystem::path& destination);

    // Medium numbers merged so far, in copy order (empty outside Merge).
    const std::vector<int>& MergedMedia() const { return m_merged; }

    // Where the reference copy of the last medium's top management file is kept: below the system's
    // temporary folder unless redirected (tests). Each merge keeps it in a folder of its own there, so
    // that two merges at once never compare against each other's copy.
    void SetTemporaryFolder(const std::filesystem::path& folder) { m_tempFolder = folder; }
    std::filesystem::path ReferenceCopyPath() const;
    // Stands in for the file copy of every merge (see TMediaMerger::CopyFile).
    void SetFileCopier(decltype(TMediaMerger::CopyFile) copier) { m_copier = std::move(copier); }

private:
    bool askForNextMedium(TCopyProgress& progress, int mediaCount);
    bool validateSource();
    bool checkMediumReady(const std::filesystem::path& path);
    std::filesystem::path sourceTopFile() const;
    bool finish();

    TMediaMergeUI& m_ui;
    const TDriveQuery& m_drives;
    std::filesystem::path m_tempFolder;
    std::filesystem::path m_privateFolder; // this merge's folder for the reference copy
    decltype(TMediaMerger::CopyFile) m_copier;
    std::filesystem::path m_source;
    std::filesystem::path m_destination;
    std::vector<int> m_merged;
    TMediaMerger m_merger;
};

// Texts shown by the merge.
inline constexpr const char* kBrokenIndexMessage =
    "INDEX_C.XML または INDEX_EC.XML に異常があるため、\r\n結合することができませんでした。";
inline constexpr const char* kMediumNotReadyMessage =
    "メディアが挿入されていないか、デバイスの準備ができていません。\r\n\r\nメディアを確認してください。";

} // namespace veritan
