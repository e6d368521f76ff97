#include "inspection/InspectHistory.h"
#include "inspection/InspectData.h"
#include "model/TreeBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;

namespace {

std::vector<std::string> names(const TCustomInspectHistory& list) {
    std::vector<std::string> out;
    for (TCustomEntity* e : list)
        out.push_back(e->Name);
    return out;
}

using Names = std::vector<std::string>;

// Notes what the history tells its listeners: an entity's name, or "list:<n>" for a filtered list.
class ListenerLog : public TModelChangeEventHandler {
public:
    void Changed(TModelObject* object) override {
        if (auto* e = dynamic_cast<TCustomEntity*>(object))
            calls.push_back(e->Name);
        else if (auto* list = dynamic_cast<TCustomInspectHistory*>(object))
            calls.push_back("list:" + std::to_string(list->Count()));
    }
    Names calls;
};

class HistoryTest : public ::testing::Test {
protected:
    HistoryTest() {
        auto& photo = addFolder(root, "PHOTO");
        auto& doc = add<TEdlDocument>(photo, "D");
        a = &addFile(doc, "A");
        b = &addFile(photo, "B");
        c = &addFile(photo, "C");
        history = std::make_unique<TInspectHistory>(root);
        history->AddListener(&listener);
        history->AddListener(&listener);
    }
    ~HistoryTest() override { history.reset(); }

    TConstructionFolder root;
    TEdlFile* a;
    TEdlFile* b;
    TEdlFile* c;
    ListenerLog listener;
    std::unique_ptr<TInspectHistory> history;
};

TEST_F(HistoryTest, EntriesAreOrderedByFirstInspection) {
    a->SetInspectState(isInspected);
    b->SetInspectState(isInspected);
    c->SetComment("コメントのみ"); // a comment on "－" does not make an entry
    EXPECT_EQ(names(*history), (Names{"A", "B"}));

    a->SetInspectState(isFinding); // keeps its place
    EXPECT_EQ(names(*history), (Names{"A", "B"}));

    a->SetInspectState(isNotInspected);
    a->SetInspectState(isInspected); // inspected again: to the end
    EXPECT_EQ(names(*history), (Names{"B", "A"}));

    b->SetInspectState(isInspected); // same value: told again, no second entry
    EXPECT_EQ(names(*history), (Names{"B", "A"}));
    EXPECT_EQ(listener.calls, (Names{"A", "B", "C", "A", "A", "A", "B"}));
}

TEST_F(HistoryTest, FilteredListHoldsOneStateInHistoryOrder) {
    EXPECT_TRUE(history->FilteredList(isFinding).empty());
    c->SetInspectState(isFinding);
    a->SetInspectState(isInspected);
    b->SetInspectState(isFinding);

    struct Case {
        std::uint8_t state;
        Names expected;
    } cases[] = {
        {isNotInspected, {"C", "A", "B"}},
        {isInspected, {"A"}},
        {isFinding, {"C", "B"}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(names(history->FilteredList(k.state)), k.expected) << int(k.state);
    EXPECT_EQ(&history->FilteredList(isNotInspected), history.get());

    listener.calls.clear();
    history->SetDisplayFilter(isFinding);
    EXPECT_EQ(history->DisplayFilter(), isFinding);
    history->SetDisplayFilter(isNotInspected);
    EXPECT_EQ(listener.calls, (Names{"list:2", "list:3"}));
}

TEST_F(HistoryTest, FollowsEntitiesAddedByALaterReadOnlyAfterAttaching) {
    auto& late = addFile(*root.FindFolder("PHOTO"), "LATE");
    late.SetInspectState(isInspected);
    EXPECT_TRUE(history->empty());

    history->Attach();
    history->Attach(); // harmless twice
    late.SetInspectState(isInspected);
    EXPECT_EQ(names(*history), (Names{"LATE"}));
    EXPECT_EQ(late.ChangeHandlers.Count(), 1u);

    // Root changes are never watched; non-entities are ignored.
    root.SetInspectState(isInspected);
    history->StateChangeHandler().Changed(history.get());
    EXPECT_EQ(names(*history), (Names{"LATE"}));

    history->Detach();
    b->SetInspectState(isFinding);
    EXPECT_EQ(names(*history), (Names{"LATE"}));
}

// Applying a binder file again frees the binders of the last application; a binder of a survey folder
// carries a state, so the history must not keep a reference to it.
TEST_F(HistoryTest, ForgetsAnEntryWhoseEntityIsFreed) {
    auto& test = addFolder(root, "TEST", vtTest);
    auto& binder = add<TEdlBinder>(test, "綴1");
    history->Attach();
    binder.SetInspectState(isFinding);
    b->SetInspectState(isFinding);
    EXPECT_EQ(names(history->FilteredList(isFinding)), (Names{"綴1", "B"}));

    history->SetDisplayFilter(isFinding);
    listener.calls.clear();
    test.Children.Remove(&binder).reset();
    EXPECT_EQ(names(*history), (Names{"B"}));
    EXPECT_EQ(names(history->FilteredList(isFinding)), (Names{"B"}));
    EXPECT_EQ(listener.calls, (Names{"list:1"})); // a view showing the history rebuilds from what is left

    // Freeing an entity that was never an entry changes nothing and tells nobody.
    listener.calls.clear();
    test.Children.Clear();
    root.Children.Delete(root.IndexOfFolder("TEST"));
    EXPECT_EQ(names(*history), (Names{"B"}));
    EXPECT_TRUE(listener.calls.empty());
}

TEST(InspectData, DiscardingFreesTheTreeAndTheNextAccessStartsEmpty) {
    TInspectData& data = InspectData();
    EXPECT_TRUE(HasInspectData());
    EXPECT_EQ(&data.History().ConstructionFolder(), &data.ConstructionFolder());
    auto& folder = addFolder(data.ConstructionFolder(), "PHOTO");
    addFile(folder, "P1.JPG");
    data.History().Attach();
    static_cast<TCustomEntity*>(folder.Children[0])->SetInspectState(isInspected);
    EXPECT_EQ(data.History().Count(), 1u);

    InvalidDocument().Parent = &folder; // handed out for a document sought in PHOTO
    DiscardInspectData();
    EXPECT_FALSE(HasInspectData());
    EXPECT_EQ(InvalidDocument().Parent, nullptr);
    DiscardInspectData(); // nothing to free

    TInspectData& fresh = InspectData();
    EXPECT_EQ(fresh.ConstructionFolder().Children.Count(), 0u);
    EXPECT_EQ(fresh.History().Count(), 0u);
    DiscardInspectData();
}

} // namespace
