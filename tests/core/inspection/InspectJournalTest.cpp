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
