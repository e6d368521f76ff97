#pragma once
// The folder tree of the main window's left panel: the construction folder as the single top node, its
// visible folders and all binders below, with the count of documents and of findings of each node. It is
// where every selection starts: choosing a node selects the folder or binder through the entity observer.

#include "framework/PartForm.h"

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace veritan {

class TCustomEntity;
class TCustomEntityNode;
class TConstructionFolder;
class TModelChangeEventHandler;
class TTitlePanel;

class TfrmEdlTreeView : public TForm {
    Q_OBJECT
public:
    enum Column { colName = 0, colDocumentCount = 1, colUnSuitCount = 2 };

    explicit TfrmEdlTreeView(QWidget* parent = nullptr);
    ~TfrmEdlTreeView() override;

    void formCreate() override;
    void formDestroy() override;

    // Rebuilds the tree for the folder (kept as the current construction folder).
    void SetConstructionFolder(TConstructionFolder* folder);
    // Removes every node, forgets the node last announced and lets go of the construction folder (its
    // state handler is removed first), so nothing refers to data about to be freed.
    void ClearTree();
    // Registers (idempotently) / removes the inspection-state handler on the current construction tree.
    void AttachStateHandler();
    void DetachStateHandler();
    // The node of the entity among the descendants of the top node (never the top node itself).
    QTreeWidgetItem* FindNode(const TCustomEntity* entity) const;

    // What showing the tree does: attaches the state handler and selects the top node (the construction
    // folder), which announces it. Also run after every read, when the tree is already visible.
    void ShowTree();

    QTreeWidget* trlEdl() const { return m_tree; }
    TConstructionFolder* constructionFolder() const { return m_folder; }
    static TCustomEntity* entityOf(const QTreeWidgetItem* item);

    // Called by the observer's handlers: the tree follows a folder or binder selected elsewhere.
    void followSelection(TCustomEntity* entity);
    // Called by the state handler: refreshes the finding count of the entity's row.
    void followStateChange(TCustomEntity* entity);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addNodes(TCustomEntity* entity, QTreeWidgetItem* parentItem);
    void currentChanged(QTreeWidgetItem* current);
    // Width of a count column that shows the count whole, padding included, and its caption.
    int countWidth(int column, const QString& count) const;
    // The longest count of the tree, as nines.
    QString widestCount() const;
    void fitCountColumns(const QString& widest);

    TTitlePanel* m_title = nullptr;
    QTreeWidget* m_tree = nullptr;
    TConstructionFolder* m_folder = nullptr;
    std::unique_ptr<TModelChangeEventHandler> m_stateHandler;
    QTreeWidgetItem* m_lastAnnounced = nullptr;
    bool m_guard = false;
};

} // namespace veritan
