#pragma once
// The marks of a day must survive a crash or a kill: every state or comment change is appended at once to
// a journal file in the user's data folder (not the work folder, which is deleted), one file per
// deliverable. Reading the same deliverable again finds the journal and offers to replay it; a finished
// CSV export, or the inspector's deliberate "no" to saving, clears it.

#include "model/ChangeEvents.h"
#include "model/EntityTree.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

inline constexpr std::string_view JournalRestoreQuestion =
    "前回保存されていない検査内容があります。復元しますか？";
// After the count of records that a damaged journal did not give back.
inline constexpr std::string_view JournalUnreadableSuffix = "件の記録を読めませんでした。";
// A journal of which nothing could be read.
inline constexpr std::string_view JournalDamagedMessage = "前回保存されていない検査内容の記録が壊れています。";
// Writing the journal failed: told once as a message, and in the status bar until it works again.
inline constexpr std::string_view JournalFailedMessage =
    "検査内容の一時記録を書き込めませんでした。ディスクの空き領域を確認してください。\r\n\r\n"
    "書き込めるまで自動的に再試行します。それまでに異常終了すると、記録できていない検査内容は失われます。";
inline constexpr std::string_view JournalFailedStatus = "検査内容の一時記録を書き込めません（再試行中）";

// Where journals live: WorkRootFolder + "Journal" (beside the work folders, never inside one).
std::filesystem::path JournalFolder();

// One change as it was recorded: the carrier's state and comment afterwards, and what finds the carrier
// again in a fresh read (the same three values the history CSV uses).
struct TJournalRecord {
    std::uint8_t State = 0;
    std::string FileName;
    std::string Name;
    std::string FolderPath;
    std::string Comment;

    bool operator==(const TJournalRecord&) const = default;
};

TJournalRecord JournalRecordOf(const TCustomEntity& carrier);

// What a journal file held: the records that could be read, in the order they were written, and how
// many could not (a line cut by a crash, garbage, the zeros a file system leaves after a power loss).
struct TJournalContents {
    std::vector<TJournalRecord> Records;
    int Unreadable = 0;
    // The file does not start with this deliverable's header (cut, garbage, or another deliverable's).
    bool HeaderDamaged = false;
};

class TInspectJournal {
public:
    // The journal of the deliverable whose data root and top management file are given, in folder.
    TInspectJournal(std::filesystem::path folder, std::string dataRoot, std::string indexFile);
    ~TInspectJournal();
    TInspectJournal(const TInspectJournal&) = delete;
    TInspectJournal& operator=(const TInspectJournal&) = delete;

    // The deliverable's identity as the file records it, and the file (named after a hash of it).
    const std::string& Key() const { return m_key; }
    const std::filesystem::path& FilePath() const { return m_path; }

    // What the file holds now (read afresh on every call; for looking on, not for the run itself).
    TJournalContents ReadContents() const;
    std::vector<TJournalRecord> ReadRecords() const { return ReadContents().Records; }
    bool HasPending() const { return !ReadRecords().empty(); }

    // Reads the file once for this run and returns what an earlier run left, superseded records
    // dropped. A damaged file (unreadable records, a header that is not this deliverable's) is kept
    // aside as FilePath() + ".damaged" (numbered when taken) and the journal starts anew with what could
    // be read; a file holding superseded records is compacted. Later calls return the same contents.
    const TJournalContents& Load();

    // Records the carrier's state and comment, on disk (synced) before returning, so a kill or a power
    // loss right after loses nothing. Does nothing while a replay runs. False when the file could not
    // be written; the record is kept and written with the next record or Retry().
    bool Append(const TCustomEntity& carrier);
    // Writes what earlier failures left unwritten; true when the file holds every record now.
    bool Retry();
    // The last write failed (a full disk, a folder that cannot be made).
    bool Failing() const { return m_failing; }
    // Told once when writing starts to fail, and once when it works again.
    std::function<void()> OnWriteFailed;
    std::function<void()> OnWriteRecovered;

    // Sets each loaded record's state and comment on the carrier it names, in order, through the entity
    // (so the history, the views and the modified flag follow). The records stay in the file: they are
    // unsaved until a CSV export. Returns the records whose carrier was not found.
    std::vector<TJournalRecord> Replay(TConstructionFolder& constructionFolder);

    // Removes the file: its marks were saved, or the inspector chose to drop them.
    void Clear();

    // Records written to the file since it was last compacted (for tests of compaction).
    std::size_t FileRecordCount() const { return m_fileRecords; }

private:
    struct Live;
    bool open();
    void close();
    bool appendLine(const std::string& line);
    bool rewrite();
    bool setWritten(bool ok);
    void keepAside();

    std::filesystem::path m_path;
    std::string m_key;
    std::FILE* m_file = nullptr;
    bool m_replaying = false;
    bool m_loaded = false;
    bool m_failing = false;
    bool m_needRewrite = false;
    std::size_t m_fileRecords = 0;
    TJournalContents m_loadedContents;
    std::unique_ptr<Live> m_live;
};

// Registered on every entity of the tree: appends each change to the journal.
class TJournalChangeEventHandler : public TModelChangeEventHandler {
public:
    explicit TJournalChangeEventHandler(TInspectJournal& journal) : m_journal(journal) {}
    void Changed(TModelObject* object) override;

private:
    TInspectJournal& m_journal;
};

} // namespace veritan
