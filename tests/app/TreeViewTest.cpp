// The folder tree over a tree built in code: which entities get nodes, the two count columns, following
// state changes and selections, and the top node that never collapses.

#include "TestSupport.h"

#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"

#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// Creates a default-constructed T, names it and hands ownership to the parent through AddChild;
// the returned reference lets callers keep building under the new child.
template <class T> T& add(TCustomEntityNode& parent, const std::string& name) {
    auto entity = std::make_unique<T>();
    entity->Name = name;
    // The reference is taken before the move, because the unique_ptr is empty once it has been
    // moved into AddChild.
    T& ref = *entity;
    parent.AddChild(std::move(entity));
    return ref;
}

// Builds a document holding `files` TEdlFile children named name-0, name-1 and so on. For example,
// document(photo, "p", 2) gives p-0 and p-1, and a count of zero gives a document with no files.
TEdlDocument& document(TCustomEntityNode& parent, const std::string& name, int files) {
    auto& doc = add<TEdlDocument>(parent, name);
    for (int i = 0; i < files; ++i)
        add<TEdlFile>(doc, name + "-" + std::to_string(i));
    return doc;
}

// Each test gets the same tree: MEET holds documents 1 and 2, three loose files and a binder;
// DRAWING holds three files and the empty folder EMPTY; PHOTO holds one document; HIDDEN is
// invisible; BRG1 is a survey folder whose own state is a finding.
class TreeViewTest : public ::testing::Test {
protected:
    TreeViewTest() {
        // Called here and again in the destructor, so each test's tree is built and torn down
        // around its own call.
        FreeEntityObserver();
        root.JPNName = "工事";
        auto& docs = add<TEdlFolder>(root, "MEET");
        document(docs, "1", 1);
        document(docs, "2", 1);
        add<TEdlFile>(docs, "a.pdf");
        add<TEdlFile>(docs, "b.pdf");
        add<TEdlFile>(docs, "c.pdf");
        auto& files = add<TEdlFolder>(root, "DRAWING");
        for (const char* n : {"d1.p21", "d2.p21", "d3.p21"})
            add<TEdlFile>(files, n);
        add<TEdlFolder>(files, "EMPTY");
        auto& photo = add<TEdlFolder>(root, "PHOTO");
        document(photo, "p", 2);
        add<TEdlFolder>(root, "HIDDEN").Visible = false;
        auto& boring = add<TBoringFolder>(root, "BRG1");
        boring.Property.ViewType = 6;
        boring.SetInspectState(isFinding);
        // The binder goes under MEET after its loose files, and the test below expects it to be
        // MEET's only child node.
        auto& binder = add<TEdlBinder>(docs, "バインダ");
        document(binder, "b1", 1);

        // The panel is a child of host, so it and the embedded view's widgets are destroyed with
        // host.
        panel = new QWidget(&host);
        view = EmbedPartForm<TfrmEdlTreeView>(panel);
        // The folder is set only after the whole tree is built, so the nodes and counts reflect
        // every entity above.
        view->SetConstructionFolder(&root);
        host.show();
        view->show();
    }
    // The view is released in the body, while root is still alive, because members are destroyed
    // only after the body runs.
    ~TreeViewTest() override {
        ReleasePartForm(view);
        FreeEntityObserver();
    }

    QTreeWidgetItem* item(const char* folder) { return view->FindNode(root.FindFolder(folder)); }
    // A folder without a node yields a placeholder text instead of a null dereference, so a
    // missing row fails the comparison readably.
    QString cell(const char* folder, int column) {
        QTreeWidgetItem* i = item(folder);
        return i ? i->text(column) : QStringLiteral("<no node>");
    }

    // Declared before host, so root is destroyed after host and its widgets, in reverse
    // declaration order.
    TConstructionFolder root;
    QWidget host;
    QWidget* panel = nullptr;
    TfrmEdlTreeView* view = nullptr;
};

TEST_F(TreeViewTest, NodesAndCountColumns) {
    struct Row {
        const char* folder;
        QString documents;
        QString findings;
    };
    // MEET shows 2, for documents 1 and 2: its three loose files and the binder's document b1 are
    // not added. DRAWING has no documents, so its 3 files are counted instead.
    const Row rows[] = {
        {"MEET", QStringLiteral("2"), QStringLiteral("0")},    // documents count before loose files
        {"DRAWING", QStringLiteral("3"), QStringLiteral("0")}, // no documents: the files
        {"EMPTY", QStringLiteral("0"), QStringLiteral("0")},
        {"PHOTO", QString(), QString()},                    // a folder named PHOTO shows neither count
        {"BRG1", QStringLiteral("0"), QStringLiteral("1")}, // a survey folder counts its own finding
    };
    for (const Row& r : rows) {
        // Streaming the folder name tags each failure with the row it came from.
        EXPECT_EQ(cell(r.folder, TfrmEdlTreeView::colDocumentCount), r.documents) << r.folder;
        EXPECT_EQ(cell(r.folder, TfrmEdlTreeView::colUnSuitCount), r.findings) << r.folder;
    }
    // The top-level item stands for the construction folder and shows its JPNName with blank
    // counts, yet FindNode does not return it for &root.
    QTreeWidgetItem* top = view->trlEdl()->topLevelItem(0);
    EXPECT_EQ(top->text(TfrmEdlTreeView::colName), QStringLiteral("工事"));
    EXPECT_TRUE(top->text(TfrmEdlTreeView::colDocumentCount).isEmpty());
    EXPECT_TRUE(top->text(TfrmEdlTreeView::colUnSuitCount).isEmpty());
    EXPECT_EQ(item("HIDDEN"), nullptr) << "invisible folders get no node";
    EXPECT_EQ(view->FindNode(&root), nullptr) << "the construction folder is never found";
    QTreeWidgetItem* meet = item("MEET");
    // MEET's only child node is the binder. Its document count of 1 is b1, and DRAWING's single
    // child is EMPTY.
    ASSERT_EQ(meet->childCount(), 1) << "documents and files never appear; binders do";
    EXPECT_EQ(meet->child(0)->text(TfrmEdlTreeView::colName), QStringLiteral("バインダ"));
    EXPECT_EQ(meet->child(0)->text(TfrmEdlTreeView::colDocumentCount), QStringLiteral("1"));
    EXPECT_EQ(item("DRAWING")->childCount(), 1);
}

TEST_F(TreeViewTest, FindingUpdatesOnlyTheRowOfItsFolder) {
    TEdlFolder& drawing = *root.FindFolder("DRAWING");
    // The state handler is attached before the change, so the view hears about it.
    view->AttachStateHandler();
    // Children[0] is d1.p21; one flagged file makes DRAWING's finding count 1.
    asFile(drawing.Children[0])->SetInspectState(isFinding);
    EXPECT_EQ(cell("DRAWING", TfrmEdlTreeView::colUnSuitCount), QStringLiteral("1"));

    TEdlFolder& empty = *root.FindFolder("EMPTY");
    // The new document is added after the first attach, so only the second attach can reach it.
    auto& doc = document(empty, "late", 1);
    RegisterOnTree(root, nullptr); // registering nothing changes nothing
    view->AttachStateHandler();    // idempotent: picks up the new entities only once
    asFile(doc.Children[0])->SetInspectState(isFinding);
    EXPECT_EQ(cell("EMPTY", TfrmEdlTreeView::colUnSuitCount), QStringLiteral("1"));
    // DRAWING still reads 1, not 2, so a finding inside EMPTY does not raise its parent's count.
    EXPECT_EQ(cell("DRAWING", TfrmEdlTreeView::colUnSuitCount), QStringLiteral("1"))
        << "the parent keeps its count";
}

TEST_F(TreeViewTest, SelectionGoesThroughTheObserverOnceAndFollowsBack) {
    int announced = 0;
    // Counts every folder announcement the observer makes, whichever side starts the selection.
    EntityObserver().AddFolderHandler(
        std::make_unique<TCallbackChangeEventHandler>([&](TModelObject*) { ++announced; }));
    QTreeWidget* tree = view->trlEdl();
    tree->setCurrentItem(item("MEET"));
    EXPECT_EQ(EntityObserver().SelectedFolder(), root.FindFolder("MEET"));
    // A baseline is taken after the first selection, so only the repeat selection on the focused
    // node is checked for new announcements.
    const int afterFirst = announced;
    tree->setCurrentItem(item("MEET"));
    EXPECT_EQ(announced, afterFirst) << "the focused node selects nothing again";

    // Selecting through the observer moves the tree's current item. Selecting the construction
    // folder, which has no findable node, leaves no current item.
    EntityObserver().SelectFolder(root.FindFolder("DRAWING"));
    EXPECT_EQ(tree->currentItem(), item("DRAWING")) << "a selection made elsewhere moves the focus";
    EntityObserver().SelectFolder(&root);
    EXPECT_EQ(tree->currentItem(), nullptr) << "the construction folder is not found: no selection";
}

TEST_F(TreeViewTest, TopNodeNeverCollapses) {
    QTreeWidget* tree = view->trlEdl();
    QTreeWidgetItem* top = tree->topLevelItem(0);
    // A collapse request on the top node is undone, while ordinary folder nodes still collapse.
    tree->collapseItem(top);
    EXPECT_TRUE(top->isExpanded());
    tree->collapseItem(item("DRAWING"));
    EXPECT_FALSE(item("DRAWING")->isExpanded());
}

TEST_F(TreeViewTest, ClearedTreeLetsGoOfItsFolder) {
    // A handler is attached first, so the test shows that ClearTree removes the folder handlers
    // the view added.
    view->AttachStateHandler();
    view->ClearTree();
    EXPECT_EQ(view->trlEdl()->topLevelItemCount(), 0);
    EXPECT_EQ(view->constructionFolder(), nullptr);
    EXPECT_EQ(root.FindFolder("MEET")->ChangeHandlers.Count(), 0u) << "no handler outlives the tree";
}

// The widest cell of a column as the view's delegate measures it (text, padding and margins).
int cellWidthNeeded(QTreeWidget* tree, int column) {
    // The option is prepared the way the view paints: widget state and font from the tree, and
    // HasDisplay so the delegate's size hint includes the text.
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.widget = tree;
    option.font = tree->font();
    option.features |= QStyleOptionViewItem::HasDisplay;
    int widest = 0;
    // The iterator visits every item, nested ones included, so the widest count anywhere in the
    // tree sets the result.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QModelIndex index = tree->indexFromItem(*it, column);
        widest = std::max(widest, tree->itemDelegate()->sizeHint(option, index).width());
    }
    return widest;
}

// Counts of a deliverable with 20,000 photographs must read whole in the default 200-pixel panel: the
// count columns are as wide as their largest count needs, the user may widen or narrow them, and the
// names take the rest.
TEST(TreeCountColumnsTest, SizedForTheLargestCountResizableNamesTakeTheRest) {
    // The test has no fixture, so it frees the observer itself at the start and end, like the
    // fixture does.
    FreeEntityObserver();
    TConstructionFolder root;
    root.JPNName = "工事";
    auto& photos = add<TEdlFolder>(root, "PICTURES");
    // 20,000 files in a folder without documents give a five-digit document count.
    for (int i = 0; i < 20000; ++i)
        add<TEdlFile>(photos, "P" + std::to_string(i) + ".JPG");
    auto& meet = add<TEdlFolder>(root, "MEET");
    // Each of the 120 documents has its only file flagged, so MEET's finding column must read 120.
    for (int i = 0; i < 120; ++i)
        (*document(meet, std::to_string(i), 1).Children.begin())->SetInspectState(isFinding);
    // A long folder name gives the name column a wide cell to compete with.
    add<TEdlFolder>(root, "完成図(DRAWINGF)");

    QWidget host;
    auto* panel = new QWidget(&host);
    host.resize(200, 400);
    panel->resize(200, 400);
    // Zero margins let the view take the panel's full 200-pixel width.
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    TfrmEdlTreeView* view = EmbedPartForm<TfrmEdlTreeView>(panel);
    host.show();
    view->show();
    view->SetConstructionFolder(&root);
    // Processing events lets the layout and header resizing settle before any widths are read.
    processEvents();
    QTreeWidget* tree = view->trlEdl();
    QHeaderView* header = tree->header();
    EXPECT_EQ(view->FindNode(&photos)->text(TfrmEdlTreeView::colDocumentCount), QStringLiteral("20000"));
    EXPECT_EQ(view->FindNode(&meet)->text(TfrmEdlTreeView::colUnSuitCount), QStringLiteral("120"));
    for (int column : {TfrmEdlTreeView::colDocumentCount, TfrmEdlTreeView::colUnSuitCount}) {
        SCOPED_TRACE(column);
        // What the cells need, padding included, measured by the view over every row.
        EXPECT_GE(header->sectionSize(column), cellWidthNeeded(tree, column)) << "no count is cut";
        EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Interactive) << "the user may resize it";
    }
    // The name column gets exactly the viewport width left after both count columns.
    const int counts = header->sectionSize(TfrmEdlTreeView::colDocumentCount) +
                       header->sectionSize(TfrmEdlTreeView::colUnSuitCount);
    EXPECT_EQ(header->sectionSize(TfrmEdlTreeView::colName), tree->viewport()->width() - counts)
        << "the names take the rest";

    // After the user narrows the column to 30, the width stays at 30 and the name column grows by
    // the freed pixels.
    header->resizeSection(TfrmEdlTreeView::colDocumentCount, 30); // dragged narrower by the user
    processEvents();
    EXPECT_EQ(header->sectionSize(TfrmEdlTreeView::colDocumentCount), 30);
    EXPECT_EQ(header->sectionSize(TfrmEdlTreeView::colName),
              tree->viewport()->width() - 30 - header->sectionSize(TfrmEdlTreeView::colUnSuitCount));
    ReleasePartForm(view);
    FreeEntityObserver();
}

} // namespace
