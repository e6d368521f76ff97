#include "inspection/InspectJournal.h"
#include "inspection/HistoryFixture.h"
#include "inspection/InspectHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;
using namespace veritan::histtest;

namespace {

std::vector<std::string> marks(const TCustomInspectHistory& history) {
    std::vector<std::string> out;
    for (const TCustomEntity* e : history)
        out.push_back((e->Name.empty() ? e->JPNName : e->Name) + "=" + std::to_string(e->InspectState()) + ":" +
                      e->Comment());
    return out;
}

// A read of the deliverable with its history and a journal handler on every entity, as the window has.
struct Inspection {
    Inspection(const std::filesystem::path& folder, const std::string& root = "/media/cdrom/")
        : history(d.root), journal(folder, root, "INDEX_C.XML"), handler(journal) {
        RegisterOnTree(d.root, &handler);
    }
    ~Inspection() { UnregisterFromTree(d.root, &handler); }

    Deliverable d;
    TInspectHistory history;
    TInspectJournal journal;
    TJournalChangeEventHandler handler;
};

TEST(InspectJournalTest, MarksOfAKilledRunAreReplayedInTheirOrder) {
    TempFolder temp;
    std::vector<std::string> expected;
    {
        auto first = std::make_unique<Inspection>(temp.path());
        first->d.drawing->SetInspectState(isInspected);
        first->d.boring->SetComment("柱状図\t不足\\要確認\r\n2行目"); // a folder inspected as a whole
        first->d.boring->SetInspectState(isFinding);
        first->d.othersA2->SetInspectState(isInspected); // same file name as othersA1
        first->d.photo->SetInspectState(isInspected);
        first->d.photo->SetInspectState(isNotInspected); // left the history again
        first->d.binder->SetInspectState(isFinding);     // a binder of a test folder
        first->d.drawing->SetComment("𠮷");
        expected = marks(first->history);
        // The process dies here: nothing is cleared, the file stays.
    }
    Inspection second(temp.path(), "/media/cdrom"); // the same deliverable, written without the separator
    ASSERT_TRUE(second.journal.HasPending());
    EXPECT_TRUE(second.journal.Replay(second.d.root).empty());
    EXPECT_EQ(marks(second.history), expected);
    EXPECT_EQ(second.d.photo->InspectState(), isNotInspected);
    EXPECT_EQ(second.d.othersA1->InspectState(), isNotInspected);

    // Replaying writes nothing more; a change after it is appended as usual.
    const std::size_t records = second.journal.ReadRecords().size();
    second.d.meetFile->SetInspectState(isInspected);
    EXPECT_EQ(second.journal.ReadRecords().size(), records + 1);

    second.journal.Clear();
    EXPECT_FALSE(second.journal.HasPending());
    EXPECT_FALSE(std::filesystem::exists(second.journal.FilePath()));
}

TEST(InspectJournalTest, OnlyWholeLinesOfTheSameDeliverableCount) {
    TempFolder temp;
    std::filesystem::path file;
    {
        Inspection first(temp.path());
        first.d.drawing->SetInspectState(isInspected);
        first.d.meetFile->SetInspectState(isFinding);
        file = first.journal.FilePath();
    }
    // A line cut short by a crash while it was written is left out.
    std::string bytes = readFile(file);
    bytes.pop_back();
    ASSERT_TRUE(writeFileAtomically(file, bytes));

    struct Case {
        const char* what;
        std::string root;
        std::string index;
        std::size_t records;
    };
    const Case cases[] = {
        {"same deliverable", "/media/cdrom/", "index_c.xml", 1},
        {"another data root", "/media/cdrom2/", "INDEX_C.XML", 0},
        {"another top management file", "/media/cdrom/", "INDEX_D.XML", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TInspectJournal journal(temp.path(), c.root, c.index);
        EXPECT_EQ(journal.ReadRecords().size(), c.records);
    }

    // A journal file of another deliverable under this name (a hash collision) yields nothing.
    ASSERT_TRUE(writeFileAtomically(file, "VERITAN-JOURNAL 1\t/other\tINDEX_C.XML\nM\t1\tA\tA\tMEET\t\n"));
    EXPECT_FALSE(TInspectJournal(temp.path(), "/media/cdrom/", "INDEX_C.XML").HasPending());
}

TEST(InspectJournalTest, RecordsWhoseItemIsGoneAreReturned) {
    TempFolder temp;
    {
        Inspection first(temp.path());
        first.d.drawing->SetInspectState(isInspected);
        first.d.drawing->Name = "GONE.P21"; // recorded under a name the next read does not have
        first.d.drawing->SetComment("x");
    }
    Inspection second(temp.path());
    const std::vector<TJournalRecord> missing = second.journal.Replay(second.d.root);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].FileName, "GONE.P21");
    EXPECT_EQ(second.d.drawing->InspectState(), isInspected);
}

} // namespace

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        lines.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos + 1));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::vector<std::uint8_t> states(const std::vector<TJournalRecord>& records) {
    std::vector<std::uint8_t> out;
    for (const TJournalRecord& r : records)
        out.push_back(r.State);
    return out;
}

} // namespace

// Files as a crash, a power loss or a stray write leave them: what can be read is read, what cannot is
// counted, and the marks made after it survive the next crash too.
TEST(InspectJournalTest, DamagedFilesGiveWhatCanBeReadAndTakeNewMarksSafely) {
    TempFolder temp;
    std::string header, first, second;
    std::filesystem::path file;
    {
        Inspection made(temp.path());
        made.d.drawing->SetInspectState(isInspected);
        made.d.meetFile->SetInspectState(isFinding);
        file = made.journal.FilePath();
        const std::vector<std::string> lines = splitLines(readFile(file));
        ASSERT_EQ(lines.size(), 3u);
        header = lines[0];
        first = lines[1];
        second = lines[2];
    }
    std::string flipped = second;
    flipped[flipped.size() / 2] ^= 0x01;
    std::string cutHeader = header.substr(0, 10);
    const std::string otherHeader = "VERITAN-JOURNAL 2\t/other\tINDEX_C.XML\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::uint8_t> readable; // states of the records read back
        int unreadable;
    };
    const Case cases[] = {
        {"whole", header + first + second, {1, 2}, 0},
        {"last record cut: its line end lost", header + first + second.substr(0, second.size() - 1), {1}, 1},
        {"last record cut in the middle", header + first + second.substr(0, 9), {1}, 1},
        {"zeros after a power loss", header + first + std::string(64, '\0'), {1}, 1},
        {"zeros where a record was, then a record", header + std::string(40, '\0') + "\n" + second, {2}, 1},
        {"garbage first line", "\x93\xfa\x96{ garbage\n" + first + second, {1, 2}, 1},
        {"header cut short", cutHeader, {}, 0},
        {"header cut short, then records", cutHeader + "\n" + first, {1}, 0},
        {"a record with a changed byte", header + first + flipped, {1}, 1},
        {"another deliverable's journal", otherHeader + first, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(temp.path());
        std::filesystem::create_directories(temp.path());
        ASSERT_TRUE(writeFileAtomically(file, c.bytes));
        {
            Inspection next(temp.path());
            const TJournalContents& loaded = next.journal.Load();
            EXPECT_EQ(states(loaded.Records), c.readable);
            EXPECT_EQ(loaded.Unreadable, c.unreadable);
            // A file that does not read back whole is kept aside untouched, never appended to.
            std::filesystem::path aside = file;
            aside += ".damaged";
            if (c.unreadable > 0 || std::string_view(c.bytes).rfind(header, 0) != 0) {
                ASSERT_TRUE(std::filesystem::exists(aside));
                EXPECT_EQ(readFile(aside), c.bytes);
            } else {
                EXPECT_FALSE(std::filesystem::exists(aside));
            }
            next.journal.Replay(next.d.root);
            next.d.photo->SetInspectState(isFinding); // the next run goes on marking, then dies
        }
        const TJournalContents after = TInspectJournal(temp.path(), "/media/cdrom/", "INDEX_C.XML").ReadContents();
        std::vector<std::uint8_t> expected = c.readable;
        expected.push_back(2);
        EXPECT_EQ(states(after.Records), expected);
        EXPECT_EQ(after.Unreadable, 0);
        EXPECT_FALSE(after.HeaderDamaged);
    }
}

// A full disk or a folder that cannot be made: the failure is told once, the marks are kept, and the
// journal holds them all as soon as it can be written again.
TEST(InspectJournalTest, AFailedWriteIsToldOnceAndRetriedWithoutLosingMarks) {
    TempFolder temp;
    const std::filesystem::path folder = temp.path() / "Journal";
    ASSERT_TRUE(writeFileAtomically(folder, "a file where the folder should be"));
    Inspection run(folder);
    int failed = 0, recovered = 0;
    run.journal.OnWriteFailed = [&] { ++failed; };
    run.journal.OnWriteRecovered = [&] { ++recovered; };
    run.d.drawing->SetInspectState(isInspected);
    run.d.meetFile->SetComment("要確認");
    run.d.meetFile->SetInspectState(isFinding);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(run.journal.Failing());
    EXPECT_FALSE(run.journal.Retry());
    EXPECT_EQ(failed, 1) << "told once, not at every retry";

    std::filesystem::remove(folder);
    EXPECT_TRUE(run.journal.Retry());
    EXPECT_EQ(recovered, 1);
    EXPECT_FALSE(run.journal.Failing());
    run.d.photo->SetInspectState(isInspected);
    const std::vector<TJournalRecord> records = run.journal.ReadRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].Comment, "要確認");
    EXPECT_EQ(states(records), (std::vector<std::uint8_t>{1, 2, 1}));

    // A disk that refuses the bytes once the file is open: the record is not lost in a half-written
    // line; the file is written anew as a whole.
    if (std::filesystem::exists("/dev/full")) {
        TempFolder other;
        Inspection full(other.path());
        ASSERT_TRUE(full.journal.Load().Records.empty());
        std::filesystem::create_symlink("/dev/full", full.journal.FilePath());
        full.d.drawing->SetInspectState(isInspected);
        full.d.meetFile->SetInspectState(isFinding);
        EXPECT_FALSE(full.journal.Failing());
        EXPECT_FALSE(std::filesystem::is_symlink(full.journal.FilePath()));
        EXPECT_EQ(states(full.journal.ReadRecords()), (std::vector<std::uint8_t>{1, 2}));
    }
}

// A comment typed key by key writes a record per key: the file is compacted as it grows and when it is
// read, and replaying the compacted file gives the same history in the same order.
TEST(InspectJournalTest, SupersededRecordsAreCompactedAndTheHistoryKeepsItsOrder) {
    TempFolder temp;
    std::vector<std::string> expected;
    {
        Inspection first(temp.path());
        first.d.drawing->SetInspectState(isInspected);
        first.d.meetFile->SetInspectState(isInspected);
        std::string comment;
        for (int i = 0; i < 800; ++i) {
            comment += static_cast<char>('a' + i % 26);
            first.d.drawing->SetComment(comment.substr(0, 40));
        }
        first.d.photo->SetInspectState(isFinding);
        first.d.drawing->SetInspectState(isNotInspected); // leaves the history ...
        first.d.drawing->SetInspectState(isFinding);      // ... and comes back at its end
        first.d.boring->SetComment("状態なしのコメント");  // a comment without a state
        EXPECT_LT(first.journal.FileRecordCount(), 300u);
        EXPECT_LT(first.journal.ReadRecords().size(), 300u);
        expected = marks(first.history);
    }
    Inspection second(temp.path());
    EXPECT_EQ(second.journal.Load().Records.size(), 4u) << "read compacted";
    EXPECT_EQ(second.journal.ReadRecords().size(), 4u) << "and written back so";
    second.journal.Replay(second.d.root);
    EXPECT_EQ(marks(second.history), expected);
    EXPECT_EQ(second.d.boring->Comment(), "状態なしのコメント");
}
