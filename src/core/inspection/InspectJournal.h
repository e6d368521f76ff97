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
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

inline constexpr std::string_view JournalRestoreQuestion =
    "前回保存されていない検査内容があります。復元しますか？";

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

    // The records of the file in the order they were written. A last line cut short by a crash is left
    // out; a file of another deliverable (a hash collision) or of an unknown layout gives none.
    std::vector<TJournalRecord> ReadRecords() const;
    // Whether an earlier run left records.
    bool HasPending() const { return !ReadRecords().empty(); }

    // Writes the carrier's state and comment at the end of the file and flushes it before returning, so
    // a kill right after loses nothing. Does nothing while a replay runs. False when the file could not
    // be written (the folder is made when missing).
    bool Append(const TCustomEntity& carrier);

    // Sets each record's state and comment on the carrier it names, in order, through the entity (so the
    // history, the views and the modified flag follow). The records stay in the file: they are unsaved
    // until a CSV export. Returns the records whose carrier was not found.
    std::vector<TJournalRecord> Replay(TConstructionFolder& constructionFolder);

    // Removes the file: its marks were saved, or the inspector chose to drop them.
    void Clear();

private:
    bool open();
    void close();

    std::filesystem::path m_path;
    std::string m_key;
    std::FILE* m_file = nullptr;
    bool m_replaying = false;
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
