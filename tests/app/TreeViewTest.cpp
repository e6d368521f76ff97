// The folder tree over a tree built in code: which entities get nodes, the two count columns, following
// state changes and selections, and the top node that never collapses.

#include "TestSupport.h"

#include "inspection/InspectData.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "parts/EdlTreeView.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace veritan;
using namespace veritan::test;

namespace {

template <class T> T& add(TCustomEntityNode& parent, const std::string& name) {
    auto entity = std::make_unique<T>();
    entity->Name = name;
    T& ref = *entity;
    parent.AddChild(std::move(entity));
    return ref;
}

TEdlDocument& document(TCustomEntityNode& parent, const std::string& name, int files) {
    auto& doc = add<TEdlDocument>(parent, name);
    for (int i = 0; i < files; ++i)
        add<TEdlFile>(doc, name + "-" + std::to_string(i));
    return doc;
}

class TreeViewTest : public ::testing::Test {
protected:
    TreeViewTest() {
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
        auto& binder = add<TEdlBinder>(docs, "バインダ");
        document(binder, "b1", 1);

        panel = new QWidget(&host);
        view = EmbedPartForm<TfrmEdlTreeView>(panel);
        view->SetConstructionFolder(&root);
        host.show();
        view->show();
    }
    ~TreeViewTest() override {
        ReleasePartForm(view);
        FreeEntityObserver();
    }

    QTreeWidgetItem* item(const char* folder) { return view->FindNode(root.FindFolder(folder)); }
    QString cell(const char* folder, int column) {
        QTreeWidgetItem* i = item(folder);
        return i ? i->text(column) : QStringLiteral("<no node>");
    }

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
    const Row rows[] = {
        {"MEET", QStringLiteral("2"), QStringLiteral("0")},    // documents count before loose files
        {"DRAWING", QStringLiteral("3"), QStringLiteral("0")}, // no documents: the files
        {"EMPTY", QStringLiteral("0"), QStringLiteral("0")},
        {"PHOTO", QString(), QString()},                    // a folder named PHOTO shows neither count
        {"BRG1", QStringLiteral("0"), QStringLiteral("1")}, // a survey folder counts its own finding
    };
    for (const Row& r : rows) {
        EXPECT_EQ(cell(r.folder, TfrmEdlTreeView::colDocumentCount), r.documents) << r.folder;
        EXPECT_EQ(cell(r.folder, TfrmEdlTreeView::colUnSuitCount), r.findings) << r.folder;
    }
    QTreeWidgetItem* top = view->trlEdl()->topLevelItem(0);
    EXPECT_EQ(top->text(TfrmEdlTreeView::colName), QStringLiteral("工事"));
    EXPECT_TRUE(top->text(TfrmEdlTreeView::colDocumentCount).isEmpty());
    EXPECT_TRUE(top->text(TfrmEdlTreeView::colUnSuitCount).isEmpty());
    EXPECT_EQ(item("HIDDEN"), nullptr) << "invisible folders get no node";
    EXPECT_EQ(view->FindNode(&root), nullptr) << "the construction folder is never found";
    QTreeWidgetItem* meet = item("MEET");
    ASSERT_EQ(meet->childCount(), 1) << "documents and files never appear; binders do";
    EXPECT_EQ(meet->child(0)->text(TfrmEdlTreeView::colName), QStringLiteral("バインダ"));
    EXPECT_EQ(meet->child(0)->text(TfrmEdlTreeView::colDocumentCount), QStringLiteral("1"));
    EXPECT_EQ(item("DRAWING")->childCount(), 1);
}

TEST_F(TreeViewTest, FindingUpdatesOnlyTheRowOfItsFolder) {
    TEdlFolder& drawing = *root.FindFolder("DRAWING");
    view->AttachStateHandler();
    asFile(drawing.Children[0])->SetInspectState(isFinding);
    EXPECT_EQ(cell("DRAWING", TfrmEdlTreeView::colUnSuitCount), QStringLiteral("1"));

    TEdlFolder& empty = *root.FindFolder("EMPTY");
    auto& doc = document(empty, "late", 1);
    RegisterOnTree(root, nullptr); // registering nothing changes nothing
    view->AttachStateHandler();    // idempotent: picks up the new entities only once
    asFile(doc.Children[0])->SetInspectState(isFinding);
    EXPECT_EQ(cell("EMPTY", TfrmEdlTreeView::colUnSuitCount), QStringLiteral("1"));
    EXPECT_EQ(cell("DRAWING", TfrmEdlTreeView::colUnSuitCount), QStringLiteral("1"))
        << "the parent keeps its count";
}

TEST_F(TreeViewTest, SelectionGoesThroughTheObserverOnceAndFollowsBack) {
    int announced = 0;
    EntityObserver().AddFolderHandler(
        std::make_unique<TCallbackChangeEventHandler>([&](TModelObject*) { ++announced; }));
    QTreeWidget* tree = view->trlEdl();
    tree->setCurrentItem(item("MEET"));
    EXPECT_EQ(EntityObserver().SelectedFolder(), root.FindFolder("MEET"));
    const int afterFirst = announced;
    tree->setCurrentItem(item("MEET"));
    EXPECT_EQ(announced, afterFirst) << "the focused node selects nothing again";

    EntityObserver().SelectFolder(root.FindFolder("DRAWING"));
    EXPECT_EQ(tree->currentItem(), item("DRAWING")) << "a selection made elsewhere moves the focus";
    EntityObserver().SelectFolder(&root);
    EXPECT_EQ(tree->currentItem(), nullptr) << "the construction folder is not found: no selection";
}

TEST_F(TreeViewTest, TopNodeNeverCollapses) {
    QTreeWidget* tree = view->trlEdl();
    QTreeWidgetItem* top = tree->topLevelItem(0);
    tree->collapseItem(top);
    EXPECT_TRUE(top->isExpanded());
    tree->collapseItem(item("DRAWING"));
    EXPECT_FALSE(item("DRAWING")->isExpanded());
}

TEST_F(TreeViewTest, ClearedTreeLetsGoOfItsFolder) {
    view->AttachStateHandler();
    view->ClearTree();
    EXPECT_EQ(view->trlEdl()->topLevelItemCount(), 0);
    EXPECT_EQ(view->constructionFolder(), nullptr);
    EXPECT_EQ(root.FindFolder("MEET")->ChangeHandlers.Count(), 0u) << "no handler outlives the tree";
}

} // namespace
