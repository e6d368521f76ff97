// The history page's model over a history of 20,000 photographs: a state or comment change refreshes the
// row of its carrier (found through the model's index) and nothing else, the changes of one event-loop
// turn go out as one notice per run of consecutive rows, a carrier shown for the first time is appended,
// and rows that leave go at the end of the turn with the rows below renumbered.

#include "TestSupport.h"

#include "inspection/InspectHistory.h"
#include "model/EntityTree.h"
#include "parts/EdlInspectHistory.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;

namespace {

constexpr int kRows = 20000;

class HistoryModelTest : public ::testing::Test {
protected:
    HistoryModelTest() {
        // PHOTO\PIC\<document>\<file>, every photograph inspected, every seventh a finding.
        auto photo = std::make_unique<TEdlFolder>();
        photo->Name = "PHOTO";
        auto pic = std::make_unique<TEdlFolder>();
        pic->Name = "PIC";
        for (int i = 0; i < kRows + 1; ++i) {
            auto document = std::make_unique<TEdlDocument>();
            document->Name = "写真" + std::to_string(i);
            auto file = std::make_unique<TEdlFile>();
            file->Name = "P" + std::to_string(i) + ".JPG";
            files.push_back(file.get());
            document->AddChild(std::move(file));
            pic->AddChild(std::move(document));
        }
        photo->AddChild(std::move(pic));
        root.AddChild(std::move(photo));
        for (int i = 0; i < kRows; ++i)
            files[i]->SetInspectState(i % 7 == 0 ? isFinding : isInspected);
        model.append(std::vector<TCustomEntity*>(files.begin(), files.begin() + kRows));
    }

    QString text(int row, int column) const { return model.index(row, column).data().toString(); }

    TConstructionFolder root;
    std::vector<TEdlFile*> files;
    THistoryModel model;
};

TEST_F(HistoryModelTest, ChangesRefreshOnlyTheirRowsAndGoOutMergedOncePerTurn) {
    ASSERT_EQ(model.rowCount(), kRows);
    EXPECT_EQ(text(0, 0), QStringLiteral("指摘あり"));
    EXPECT_EQ(text(1, 1), QStringLiteral("写真1"));
    EXPECT_EQ(text(1, 2), QStringLiteral("PHOTO\\PIC"));

    struct Change {
        int row;
        std::uint8_t state;
        const char* comment;
    };
    // Rows 5 to 7 and 9,000 twice (the last change counts), the first row and the last one.
    const Change changes[] = {{6, isFinding, "不鮮明"},      {5, isInspected, ""},
                              {7, isFinding, "黒板なし"},    {9000, isFinding, "a"},
                              {0, isInspected, "済"},        {9000, isInspected, "b"},
                              {kRows - 1, isFinding, "最後"}};
    const std::vector<std::pair<int, int>> runs = {{0, 0}, {5, 7}, {9000, 9000}, {kRows - 1, kRows - 1}};

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    for (const Change& c : changes) {
        files[c.row]->SetInspectState(c.state);
        files[c.row]->SetComment(c.comment);
        model.entityChanged(files[c.row], 0);
        EXPECT_EQ(text(c.row, 3), QString::fromUtf8(c.comment)) << "the texts follow at once";
    }
    EXPECT_EQ(changed.count(), 0) << "the notices wait for the end of the turn";
    processEvents();

    std::vector<std::pair<int, int>> sent;
    for (const QList<QVariant>& args : changed) {
        const auto from = args.at(0).value<QModelIndex>(), to = args.at(1).value<QModelIndex>();
        EXPECT_EQ(from.column(), 0);
        EXPECT_EQ(to.column(), THistoryModel::kColumns - 1) << "the whole row";
        sent.emplace_back(from.row(), to.row());
    }
    EXPECT_EQ(sent, runs);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.rowCount(), kRows);

    // Every row against its carrier: the changed ones hold the last change, the others are untouched.
    for (int row = 0; row < kRows; ++row) {
        const TEdlFile* file = files[row];
        const QString state =
            file->InspectState() == isFinding ? QStringLiteral("指摘あり") : QStringLiteral("検査済");
        ASSERT_EQ(text(row, 0), state) << row;
        ASSERT_EQ(text(row, 3), QString::fromStdString(file->Comment())) << row;
        ASSERT_EQ(model.entityAt(row), file) << row;
    }
    EXPECT_EQ(text(9000, 0), QStringLiteral("検査済"));
    EXPECT_EQ(text(9000, 3), QStringLiteral("b"));
}

TEST_F(HistoryModelTest, RowsLeaveAndArriveAndTheIndexFollows) {
    struct Case {
        const char* what;
        std::uint8_t filter;
        std::vector<int> leave;   // set back to "－"
        std::vector<int> finding; // set to a finding
    };
    // Leaving: the first row, a run in the middle and the last row; with filter "検査済", a finding leaves.
    const Case cases[] = {
        {"back to not inspected", 0, {0, 100, 101, 102, kRows - 1}, {}},
        {"filtered out", isInspected, {}, {1, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model.clear();
        for (int i = 0; i < kRows; ++i)
            files[i]->SetInspectState(isInspected);
        model.append(std::vector<TCustomEntity*>(files.begin(), files.begin() + kRows));
        std::vector<TCustomEntity*> gone;
        for (int r : c.leave) {
            files[r]->SetInspectState(isNotInspected);
            gone.push_back(files[r]);
        }
        for (int r : c.finding) {
            files[r]->SetInspectState(isFinding);
            gone.push_back(files[r]);
        }
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        for (TCustomEntity* e : gone)
            model.entityChanged(e, c.filter);
        EXPECT_EQ(model.liveRows(), kRows - static_cast<int>(gone.size()));
        EXPECT_EQ(model.rowOf(gone.front()), -1);
        processEvents();
        EXPECT_FALSE(removed.isEmpty());
        ASSERT_EQ(model.rowCount(), kRows - static_cast<int>(gone.size()));

        // The rows that stay keep their order and the index finds each one at its new place.
        std::vector<TCustomEntity*> expected;
        for (int i = 0; i < kRows; ++i)
            if (std::find(gone.begin(), gone.end(), files[i]) == gone.end())
                expected.push_back(files[i]);
        for (int row = 0; row < model.rowCount(); ++row) {
            ASSERT_EQ(model.entityAt(row), expected[row]) << row;
            ASSERT_EQ(model.rowOf(expected[row]), row) << row;
        }

        // Shown again: appended at the end, not at the history position.
        files[c.leave.empty() ? c.finding[0] : c.leave[0]]->SetInspectState(isInspected);
        TCustomEntity* back = c.leave.empty() ? files[c.finding[0]] : files[c.leave[0]];
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.entityChanged(back, c.filter);
        ASSERT_EQ(inserted.count(), 1);
        EXPECT_EQ(inserted.at(0).at(1).toInt(), static_cast<int>(expected.size()));
        EXPECT_EQ(model.rowOf(back), static_cast<int>(expected.size()));
        EXPECT_EQ(text(model.rowOf(back), 0), QStringLiteral("検査済"));
        // A carrier not in the history and not shown stays out.
        files[kRows]->SetInspectState(isFinding);
        model.entityChanged(files[kRows], isInspected);
        EXPECT_EQ(model.rowOf(files[kRows]), -1);
        files[kRows]->SetInspectState(isNotInspected);
        processEvents();
    }
}

// Freeing the carriers (a discarded deliverable) takes their rows out in one pass at the end of the turn;
// a freed carrier is never read again.
TEST_F(HistoryModelTest, FreedCarriersLeaveAtTheEndOfTheTurn) {
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (int i = 0; i < kRows; i += 2)
        model.entityFreed(files[i]);
    EXPECT_EQ(model.entityAt(0), nullptr);
    EXPECT_EQ(model.liveRows(), kRows / 2);
    processEvents();
    ASSERT_EQ(model.rowCount(), kRows / 2);
    for (int row = 0; row < model.rowCount(); ++row)
        ASSERT_EQ(model.rowOf(files[2 * row + 1]), row) << row;
}

} // namespace
