/*
 * Tests change notification and `TEntityObserver`. Handler lists keep each handler once, call them
 * in registration order, and may be changed while they notify. Tree registration reaches every
 * descendant of a folder but not the folder itself. The observer tracks selections by kind,
 * notifies its handlers, runs jumps and owns its handlers. `LogHandler` writes every call into one
 * shared log, so the order of calls across handlers can be compared directly.
 */
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "model/TreeBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;

namespace {

// Records each call as "<tag>:<entity name>" in a shared log.
class LogHandler : public TModelChangeEventHandler {
public:
    // The optional `also` callback runs after the call is logged, which lets a handler change the
    // list it is being called from.
    LogHandler(std::vector<std::string>& log, std::string tag, std::function<void()> also = {})
        : m_log(log), m_tag(std::move(tag)), m_also(std::move(also)) {}
    void Changed(TModelObject* object) override {
        auto* e = dynamic_cast<TCustomEntity*>(object);
        // An object that is not an entity logs "?", and a null object logs "none".
        m_log.push_back(m_tag + ":" + (e ? e->Name : std::string(object ? "?" : "none")));
        if (m_also)
            m_also();
    }

private:
    std::vector<std::string>& m_log;
    std::string m_tag;
    std::function<void()> m_also;
};

using Log = std::vector<std::string>;

// Adding a handler twice keeps one entry, and `Add` returns -1 for the duplicate. Every setter
// call notifies, even when the value is unchanged. Removing a handler that is already gone does
// nothing.
TEST(ChangeEvents, HandlersAreCalledOnceEachInRegistrationOrder) {
    Log log;
    TEdlFile file;
    file.Name = "F";
    LogHandler a(log, "a"), b(log, "b");
    file.AddChangeHandler(&a);
    file.AddChangeHandler(&b);
    file.AddChangeHandler(&a); // a second registration keeps one entry
    EXPECT_EQ(file.ChangeHandlers.Count(), 2u);
    EXPECT_EQ(file.ChangeHandlers.Add(&a), -1);

    file.SetInspectState(isInspected);
    file.SetInspectState(isInspected); // no comparison with the old value
    file.SetComment("要確認");
    EXPECT_EQ(log, (Log{"a:F", "b:F", "a:F", "b:F", "a:F", "b:F"}));
    EXPECT_EQ(file.InspectState(), isInspected);
    EXPECT_EQ(file.Comment(), "要確認");

    log.clear();
    file.RemoveChangeHandler(&a);
    file.RemoveChangeHandler(&a);
    file.SetComment("");
    EXPECT_EQ(log, (Log{"b:F"}));

    TEdlFile silent; // no handlers: nothing observable besides the value
    silent.SetInspectState(isFinding);
    EXPECT_EQ(silent.InspectState(), isFinding);
}

// A handler added during a round is first called in the next round. A handler removed during a
// round is not called later in that round, which matters here because it has already been freed.
// In the second round, `adder` adds `late` again; the list ignores the duplicate, so `late` runs
// once, at the end.
TEST(ChangeEvents, ChangesToTheListDuringARoundAffectOnlyLaterRounds) {
    Log log;
    TModelChangeEventHandlerList list;
    TEdlFile file;
    file.Name = "F";
    LogHandler late(log, "late");
    auto removed = std::make_unique<LogHandler>(log, "removed");
    LogHandler adder(log, "adder", [&] { list.Add(&late); });
    // Removes and frees the next handler: it must not be called afterwards in this round.
    LogHandler remover(log, "remover", [&] {
        list.Remove(removed.get());
        removed.reset();
    });
    list.Add(&adder);
    list.Add(&remover);
    list.Add(removed.get());

    list.Notify(&file);
    EXPECT_EQ(log, (Log{"adder:F", "remover:F"}));
    log.clear();
    list.Notify(&file);
    EXPECT_EQ(log, (Log{"adder:F", "remover:F", "late:F"}));
}

TEST(ChangeEvents, TreeRegistrationCoversEveryDescendantButNotTheFolder) {
    Log log;
    LogHandler h(log, "h");
    TConstructionFolder root;
    root.Name = "ROOT";
    auto& folder = addFolder(root, "PHOTO");
    auto& binder = add<TEdlBinder>(folder, "B");
    auto& doc = add<TEdlDocument>(binder, "D");
    auto& file = addFile(doc, "F");
    auto& direct = addFile(root, "I");

    // Registering twice still gives one call per change. The log follows the order of the setter
    // calls, and root is missing from it.
    RegisterOnTree(root, &h);
    RegisterOnTree(root, &h);
    for (TCustomEntity* e :
         std::initializer_list<TCustomEntity*>{&root, &folder, &binder, &doc, &file, &direct})
        e->SetInspectState(isInspected);
    EXPECT_EQ(log, (Log{"h:PHOTO", "h:B", "h:D", "h:F", "h:I"}));

    log.clear();
    UnregisterFromTree(root, &h);
    file.SetInspectState(isFinding);
    folder.SetComment("x");
    EXPECT_TRUE(log.empty());
}

class ObserverTest : public ::testing::Test {
protected:
    // The document lists two invisible files before its visible one, and the binder holds a file
    // directly. The observer takes each handler as a unique_ptr.
    void SetUp() override {
        observer.AddFileHandler(std::make_unique<LogHandler>(log, "file"));
        observer.AddDocumentHandler(std::make_unique<LogHandler>(log, "document"));
        observer.AddBinderHandler(std::make_unique<LogHandler>(log, "binder"));
        observer.AddFolderHandler(std::make_unique<LogHandler>(log, "folder"));
        observer.AddSTItemHandler(std::make_unique<LogHandler>(log, "st"));

        folder = &addFolder(root, "PHOTO");
        doc = &add<TEdlDocument>(*folder, "D");
        hidden = &addFile(*doc, "HIDDEN");
        hidden->Visible = false;
        alsoHidden = &addFile(*doc, "HIDDEN2");
        alsoHidden->Visible = false;
        shown = &addFile(*doc, "SHOWN");
        binder = &add<TEdlBinder>(*folder, "B");
        binderFile = &addFile(*binder, "BF");
    }

    Log log;
    TEntityObserver observer;
    TConstructionFolder root;
    TEdlFolder* folder;
    TEdlDocument* doc;
    TEdlFile* hidden;
    TEdlFile* alsoHidden;
    TEdlFile* shown;
    TEdlBinder* binder;
    TEdlFile* binderFile;
};

// Selecting a document or binder clears the file selection. Selecting a folder also clears the
// binder. Each Select call notifies the handler of its kind, even when it is called with null.
// `Clear` resets every selection without notifying, so the log holds only the SelectDocument
// entry.
TEST_F(ObserverTest, SelectingAContainerForgetsTheSelectionsInside) {
    observer.SelectFile(shown);
    observer.SelectDocument(doc);
    observer.SelectBinder(binder);
    EXPECT_EQ(observer.SelectedBinder(), binder);
    EXPECT_EQ(observer.SelectedFile(), nullptr);
    EXPECT_EQ(observer.SelectedDocument(), nullptr);

    observer.SelectFile(binderFile);
    observer.SelectFolder(folder);
    EXPECT_EQ(observer.SelectedFolder(), folder);
    EXPECT_EQ(observer.SelectedFile(), nullptr);
    EXPECT_EQ(observer.SelectedBinder(), nullptr);

    TEdlFile item;
    item.Name = "ITEM";
    observer.SelectSTItem(&item);
    observer.SelectSTItem(nullptr);
    EXPECT_EQ(log,
              (Log{"file:SHOWN", "document:D", "binder:B", "file:BF", "folder:PHOTO", "st:ITEM", "st:none"}));

    log.clear();
    observer.SelectDocument(doc);
    observer.Clear();
    EXPECT_EQ(observer.SelectedFolder(), nullptr);
    EXPECT_EQ(observer.SelectedDocument(), nullptr);
    EXPECT_TRUE(log.size() == 1); // Clear tells nobody
}

// A jump selects the folder, then the document, then the file. An invisible file is replaced by
// the document's first visible file. A file directly in a binder selects the binder and then the
// file, with no folder. A document is selected through the file slot, as the log and
// `SelectedFile()` show.
TEST_F(ObserverTest, JumpSelectsTheContainerThenTheEntity) {
    struct Case {
        const char* what;
        TCustomEntity* target;
        Log expected;
    } cases[] = {
        {"visible file of a document", shown, {"folder:PHOTO", "document:D", "file:SHOWN"}},
        {"invisible file of a document", hidden, {"folder:PHOTO", "document:D", "file:SHOWN"}},
        {"file directly in a binder", binderFile, {"binder:B", "file:BF"}},
        {"document", doc, {"folder:PHOTO", "file:D"}},
    };
    for (const auto& c : cases) {
        log.clear();
        observer.JumpToEntity(c.target);
        EXPECT_EQ(log, c.expected) << c.what;
        EXPECT_FALSE(observer.Jumping());
    }
    EXPECT_EQ(observer.SelectedFolder(), folder); // selections made by the last jump
    EXPECT_EQ(observer.SelectedFile(), doc);

    // An invisible file whose document has no visible file selects no file.
    shown->Visible = false;
    log.clear();
    observer.JumpToEntity(hidden);
    EXPECT_EQ(log, (Log{"folder:PHOTO", "document:D"}));
}

// Jumping is true only while handlers run inside a jump, not during a plain SelectFile. When a
// handler throws, the exception reaches the caller and Jumping is reset.
TEST_F(ObserverTest, JumpingIsSetWhileHandlersRunAndClearedEvenWhenOneThrows) {
    std::vector<bool> seen;
    auto* spy = new TCallbackChangeEventHandler([&](TModelObject*) { seen.push_back(observer.Jumping()); });
    observer.AddFileHandler(spy);
    observer.JumpToEntity(shown);
    observer.SelectFile(shown);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    observer.AddDocumentHandler(
        new TCallbackChangeEventHandler([](TModelObject*) { throw std::runtime_error("x"); }));
    EXPECT_THROW(observer.JumpToEntity(shown), std::runtime_error);
    EXPECT_FALSE(observer.Jumping());
}

// `Add` returns 0 for the first registration in a list and -1 for a duplicate. `Remove` returns
// null while the handler is still registered in another list, and hands ownership back once the
// last registration is gone. The destructor frees a handler registered in two lists only once. The
// count of 3 is the file handler, `twice`, and `shared` freed through `back` at the end of the
// block.
TEST(EntityObserver, OwnsItsHandlersAndHandsThemBackWhenRemovedEverywhere) {
    int freed = 0;
    struct Counted : TModelChangeEventHandler {
        int& freed;
        explicit Counted(int& f) : freed(f) {}
        ~Counted() override { ++freed; }
        void Changed(TModelObject*) override {}
    };
    {
        TEntityObserver observer;
        auto* shared = new Counted(freed); // one handler for binders and folders, as views register it
        EXPECT_EQ(observer.AddBinderHandler(shared), 0);
        EXPECT_EQ(observer.AddBinderHandler(shared), -1);
        EXPECT_EQ(observer.AddFolderHandler(shared), 0);
        observer.AddFileHandler(new Counted(freed));

        // Still registered for folders: the observer keeps it.
        EXPECT_EQ(observer.RemoveBinderHandler(shared), nullptr);
        EXPECT_EQ(observer.RemoveBinderHandler(shared), nullptr);
        std::unique_ptr<TModelChangeEventHandler> back = observer.RemoveFolderHandler(shared);
        EXPECT_EQ(back.get(), shared);
        EXPECT_EQ(freed, 0);

        auto* twice = new Counted(freed);
        observer.AddBinderHandler(twice);
        observer.AddFolderHandler(twice);
    }
    // The file handler and the doubly registered one, each exactly once; the returned one by its owner.
    EXPECT_EQ(freed, 3);
}

// `EntityObserver()` returns one instance until `FreeEntityObserver`; the next call then builds a
// fresh one with no selections. The final Free leaves no instance for later tests.
TEST(EntityObserver, ProcessWideInstanceIsCreatedOnFirstUse) {
    TEntityObserver& first = EntityObserver();
    EXPECT_EQ(&first, &EntityObserver());
    TEdlFolder folder;
    first.SelectFolder(&folder);
    FreeEntityObserver();
    EXPECT_EQ(EntityObserver().SelectedFolder(), nullptr);
    FreeEntityObserver();
}

} // namespace
