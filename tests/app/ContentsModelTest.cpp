// The contents list model: a state change finds the rows of its entity (as a row's entity or as a
// document's first file) through the model's index, and the changes of one event-loop turn go out as one
// notice per run of consecutive rows.

#include "TestSupport.h"

#include "model/EntityTree.h"
#include "parts/ContentsModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

class ContentsModelTest : public ::testing::Test {
protected:
    ContentsModelTest() {
        // Rows: 0 document with file f0, 1 file, 2 file, 3 document with file f3, 4 file.
        for (int i = 0; i < 5; ++i) {
            if (i == 0 || i == 3) {
                auto document = std::make_unique<TEdlDocument>();
                auto file = std::make_unique<TEdlFile>();
                firstFiles.push_back(file.get());
                document->AddChild(std::move(file));
                entities.push_back(document.get());
                folder.AddChild(std::move(document));
            } else {
                auto file = std::make_unique<TEdlFile>();
                entities.push_back(file.get());
                folder.AddChild(std::move(file));
            }
        }
        TStringLists rows;
        for (TCustomEntity* e : entities)
            rows.push_back({e, {"a", "b"}});
        model.setRows(std::move(rows), {QStringLiteral("状態"), QStringLiteral("名前")});
    }
    // The (first, last) rows of every notice sent while `change` and the rest of the turn ran.
    std::vector<std::pair<int, int>> noticesOf(const std::function<void()>& change) {
        QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
        change();
        EXPECT_EQ(spy.count(), 0) << "nothing is sent before the turn ends";
        processEvents();
        std::vector<std::pair<int, int>> out;
        for (const QList<QVariant>& args : spy) {
            const auto from = args.at(0).value<QModelIndex>(), to = args.at(1).value<QModelIndex>();
            EXPECT_EQ(from.column(), 0);
            EXPECT_EQ(to.column(), 1) << "the whole row";
            out.emplace_back(from.row(), to.row());
        }
        return out;
    }

    TEdlFolder folder;
    std::vector<TCustomEntity*> entities;
    std::vector<TEdlFile*> firstFiles;
    TContentsModel model;
};

TEST_F(ContentsModelTest, ChangesOfOneTurnGoOutAsRangesOfTheirRows) {
    using Ranges = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        std::vector<int> changed; // indexes into entities; -1, -2: the first files of rows 0 and 3
        Ranges expected;
    };
    const Case cases[] = {
        {"a file row", {2}, {{2, 2}}},
        {"a document's first file repaints the document's row", {-2}, {{3, 3}}},
        {"neighbours merge, the same row twice counts once", {1, 2, 1, -2}, {{1, 3}}},
        {"apart stay apart", {-1, 4, 2}, {{0, 0}, {2, 2}, {4, 4}}},
        {"every row", {4, 3, 2, 1, 0}, {{0, 4}}},
    };
    for (const Case& c : cases) {
        const Ranges got = noticesOf([&] {
            for (int i : c.changed)
                model.refreshEntity(i >= 0 ? entities[static_cast<std::size_t>(i)]
                                           : firstFiles[static_cast<std::size_t>(-i - 1)]);
        });
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(ContentsModelTest, AnEntityNotListedOrARefillSendsNothingStale) {
    TEdlFile stranger;
    EXPECT_TRUE(noticesOf([&] { model.refreshEntity(&stranger); }).empty());
    EXPECT_TRUE(noticesOf([&] { model.refreshEntity(nullptr); }).empty());

    // A change followed by a refill in the same turn: the rows it named are gone.
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    model.refreshEntity(entities[4]);
    TStringLists one;
    one.push_back({entities[4], {"x", "y"}});
    model.setRows(std::move(one), {QStringLiteral("状態"), QStringLiteral("名前")});
    processEvents();
    EXPECT_EQ(spy.count(), 0);
    // The new rows are found: entity 4 is row 0 now.
    EXPECT_EQ(noticesOf([&] { model.refreshEntity(entities[4]); }), (std::vector<std::pair<int, int>>{{0, 0}}));
}

} // namespace
