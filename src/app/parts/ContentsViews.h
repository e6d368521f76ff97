#pragma once
// Contents views: a list of what the selected folder, binder or document contains (documents with the
// columns of their management information, or files with their icons). From the list the inspector
// opens a file, sets an inspection state and selects the item whose information the other views show.
// Lists are model/view: a contents maker makes the rows, TContentsModel wraps them.

#include "framework/PartForm.h"
#include "views/ContentsMakers.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeView;

namespace veritan {

class TContentsModel;
class TExtRegistry;
class TModelChangeEventHandler;
class TTitlePanel;

// ---- thumbnail parts ------------------------------------------------------------------------------

// A thumbnail view as the contents views host it in their pnlThumb: the grid that covers the list in
// thumbnail mode. The thumbnail views provide it through SetThumbPartFactory.
class TThumbPart {
public:
    virtual ~TThumbPart() = default;
    // The part form embedded in pnlThumb.
    virtual TForm* form() const = 0;
    // The control that takes the keyboard focus (the card grid).
    virtual QWidget* list() const = 0;
    // Puts the focus into the grid when it can take it.
    virtual void FocusList() = 0;
    // After a deliverable was read: registers the state handler on the new construction and empties the
    // grid (nothing may refer to the previous deliverable).
    virtual void Reset() = 0;
    // Shows or hides the grid's own panel (the boring list never shows it).
    virtual void SetListPanelVisible(bool visible) = 0;
};

enum class TThumbKind { Files, Documents, TestPictures };
// Makes the thumbnail part of that kind inside pnlThumb; hostSelect selects an entity in the host list
// (null: deselect). A null result (or no factory) leaves the contents view with its list only.
using TThumbPartFactory = std::function<std::unique_ptr<TThumbPart>(
    TThumbKind kind, QWidget* pnlThumb, std::function<void(TCustomEntity*)> hostSelect)>;
void SetThumbPartFactory(TThumbPartFactory factory);
const TThumbPartFactory& ThumbPartFactory();

// ---- the base of all contents views -----------------------------------------------------------------

class TfrmEdlContentsViewOrg : public TForm, private TEntityFreedListener {
    Q_OBJECT
public:
    explicit TfrmEdlContentsViewOrg(QWidget* parent = nullptr);
    ~TfrmEdlContentsViewOrg() override;

    // The file that opening the row's entity opens, or null.
    virtual TEdlFile* FileToOpen(TCustomEntity* entity) = 0;
    // The maker class that lists the entity.
    virtual TContentsMakerClass MakerClass(TCustomEntity* entity) = 0;
    // Turns rows into list items.
    virtual void FillItems(TCustomEntity* entity, TStringLists& rows);
    // Asks the maker.
    virtual void MakeRows(TCustomEntity* entity, TEdlContentsMaker& maker, TStringLists& rows);
    // After the list selection changed: enables the popup's items.
    virtual void SelectionChanged();
    // Opens the selected item's file; false when nothing was opened.
    virtual bool OpenSelected();
    // Clears the suppress flag (descendants also forget the remembered entity).
    virtual void ResetList();
    // The row to select for a selected entity (-1 for none).
    virtual int ItemOfEntity(TCustomEntity* entity);
    // Puts the keyboard focus into the list (views that take part in focus return).
    virtual void FocusList() {}

    // Empties the list and refills it for the entity's children.
    void FillList(TCustomEntity* entity);
    // Removes every item and column, the suppress flag set.
    void ClearList();
    // The columns for the entity's folder (none: one column as wide as the list).
    void SetUpColumns(TCustomEntity* folder);
    void LoadColumnWidths(TCustomEntity* entity);
    void SaveColumnWidths(TCustomEntity* entity);
    int IndexOfEntity(const TCustomEntity* entity) const;
    // Selects, focuses and scrolls to the entity's row (the host operation of the thumbnail view);
    // null deselects in the document list.
    void SelectEntity(TCustomEntity* entity);
    // Selects, focuses and scrolls to a row (-1 deselects).
    void selectRow(int row);
    int selectedRow() const;
    TCustomEntity* selectedEntity() const;

    TTitlePanel* titleBar() const { return m_title; }
    QTreeView* lvwContents() const { return m_list; }
    TContentsModel* model() const { return m_model; }
    QMenu* pmn() const { return m_pmn; }
    QAction* miOpen() const { return m_miOpen; }
    QWidget* pnlThumb() const { return m_pnlThumb; }
    TThumbPart* thumbPart() const { return m_thumb.get(); }
    TExtRegistry& ExRg() const { return *m_exRg; }
    TCustomEntity* rememberedEntity() const { return m_remembered; }
    bool suppressed() const { return m_suppress; }
    // The state items of the popup (null in views without states).
    QAction* stateAction(int tag) const;

    void formCreate() override;
    void formDestroy() override;

    // Registers the view's inspection-state handler on the current construction (idempotent).
    void AttachStateHandler();
    void DetachStateHandler();

protected:
    // The list select event: row became selected (or deselected).
    virtual void itemSelected(int row, bool selected);
    // Reacts to a state change of an entity the list may show.
    virtual void stateChanged(TCustomEntity* entity);
    // Whether the level-1 host view is visible.
    bool hostVisible() const;
    // The handlers' common selecting step after a refill; emptyReaction when nothing can be selected.
    void selectAfterFill(TCustomEntity* entity, const std::function<void()>& emptyReaction);
    // Adds the three state items to the popup.
    void addStateItems();
    // Makes the thumbnail part in pnlThumb (when thumbnails are provided).
    void createThumbPart(TThumbKind kind);
    void releaseThumbPart();
    // One column as wide as the list, without header (file lists).
    void setSingleColumn(bool single);
    void setStateHandlerWanted(bool wanted) { m_wantStateHandler = wanted; }
    // What an empty list says (null: nothing).
    QLabel* emptyText() const { return m_empty; }
    void updateEmptyText();

    bool m_suppress = false;
    TCustomEntity* m_remembered = nullptr;
    QStringList m_captions;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A binder file applied again frees the binders of the last application: the view forgets the one
    // it remembers.
    void EntityFreed(TCustomEntity* entity) override;
    void onSelectionChanged();
    void setStateFromPopup(int tag);

    TTitlePanel* m_title = nullptr;
    QTreeView* m_list = nullptr;
    TContentsModel* m_model = nullptr;
    QMenu* m_pmn = nullptr;
    QAction* m_miOpen = nullptr;
    QAction* m_stateActions[3] = {nullptr, nullptr, nullptr};
    QWidget* m_pnlThumb = nullptr;
    QLabel* m_empty = nullptr;
    std::unique_ptr<TThumbPart> m_thumb;
    std::unique_ptr<TExtRegistry> m_exRg;
    std::unique_ptr<TModelChangeEventHandler> m_stateHandler;
    bool m_wantStateHandler = false;
    bool m_singleColumn = false;
    int m_lastSelected = -1;
};

// ---- file lists ---------------------------------------------------------------------------------------

class TfrmEdlFileContentsViewOrg : public TfrmEdlContentsViewOrg {
    Q_OBJECT
public:
    explicit TfrmEdlFileContentsViewOrg(QWidget* parent = nullptr);
    TEdlFile* FileToOpen(TCustomEntity* entity) override;
    TContentsMakerClass MakerClass(TCustomEntity* entity) override;
    void ResetList() override;
};

// The files of a files folder or binder, with inspection states and thumbnails.
class TfrmEdlFilesContentsView : public TfrmEdlFileContentsViewOrg {
    Q_OBJECT
public:
    explicit TfrmEdlFilesContentsView(QWidget* parent = nullptr);
    void formCreate() override;
    void formDestroy() override;
    void FillItems(TCustomEntity* entity, TStringLists& rows) override;
    void SelectionChanged() override;
    bool OpenSelected() override;
    void FocusList() override;

    // The observer's folder and binder selections (normal) and file selections (jumps).
    void followContainer(TCustomEntity* entity);
    void followJump(TCustomEntity* entity);

protected:
    void itemSelected(int row, bool selected) override;
    void stateChanged(TCustomEntity* entity) override;
};

// The files of the selected document.
class TfrmEdlFileContentsView : public TfrmEdlFileContentsViewOrg {
    Q_OBJECT
public:
    explicit TfrmEdlFileContentsView(QWidget* parent = nullptr);
    void formCreate() override;
    void FillItems(TCustomEntity* entity, TStringLists& rows) override;

    void followDocument(TCustomEntity* entity);
    void followJump(TCustomEntity* entity);

protected:
    void itemSelected(int row, bool selected) override;
};

// The files of an electronic soil-test folder (documents: of the selected soil-test document).
class TfrmEdlSTLContentsView : public TfrmEdlFileContentsViewOrg {
    Q_OBJECT
public:
    explicit TfrmEdlSTLContentsView(QWidget* parent = nullptr);
    void formCreate() override;
    void FillItems(TCustomEntity* entity, TStringLists& rows) override;
    // Registers the list's handler: folders here, documents in the variant.
    virtual void SubscribeHandlers();
    void followSelection(TCustomEntity* entity);
};

class TfrmEdlSTLContentsView_H20 : public TfrmEdlSTLContentsView {
    Q_OBJECT
public:
    explicit TfrmEdlSTLContentsView_H20(QWidget* parent = nullptr);
    void SubscribeHandlers() override;
};

// ---- document lists -----------------------------------------------------------------------------------

class TfrmEdlDocumentContentsViewOrg : public TfrmEdlContentsViewOrg {
    Q_OBJECT
public:
    explicit TfrmEdlDocumentContentsViewOrg(QWidget* parent = nullptr);
    void ResetList() override;
    // The normal refill of a document list (folder and binder selections).
    void followContainer(TCustomEntity* entity);

protected:
    // What the list does after a normal refill (the relation button of the document list).
    virtual void afterFollow(TCustomEntity*) {}
};

// The documents of a folder or binder, with states, relations and thumbnails.
class TfrmEdlDocumentContentsView : public TfrmEdlDocumentContentsViewOrg {
    Q_OBJECT
public:
    explicit TfrmEdlDocumentContentsView(QWidget* parent = nullptr);
    void formCreate() override;
    void formDestroy() override;
    TEdlFile* FileToOpen(TCustomEntity* entity) override;
    TContentsMakerClass MakerClass(TCustomEntity* entity) override;
    void FillItems(TCustomEntity* entity, TStringLists& rows) override;
    int ItemOfEntity(TCustomEntity* entity) override;
    void SelectionChanged() override;
    bool OpenSelected() override;
    void ResetList() override;
    void FocusList() override;

    void followJump(TCustomEntity* entity);
    QPushButton* sbtRelation() const { return m_sbtRelation; }

protected:
    void itemSelected(int row, bool selected) override;
    void stateChanged(TCustomEntity* entity) override;
    void afterFollow(TCustomEntity* entity) override;

private:
    void updateRelationButton(const TCustomEntity* folderOrEntity);
    QPushButton* m_sbtRelation = nullptr;
    bool m_shown = false;
};

// The files of a boring or test folder.
class TfrmEdlBoringContentsView : public TfrmEdlDocumentContentsViewOrg {
    Q_OBJECT
public:
    explicit TfrmEdlBoringContentsView(QWidget* parent = nullptr);
    void formCreate() override;
    void formDestroy() override;
    TEdlFile* FileToOpen(TCustomEntity* entity) override;
    TContentsMakerClass MakerClass(TCustomEntity* entity) override;
    void MakeRows(TCustomEntity* entity, TEdlContentsMaker& maker, TStringLists& rows) override;
    void FillItems(TCustomEntity* entity, TStringLists& rows) override;

    // The specimen photographs of a test folder; selecting then selects through the observer.
    bool PhotoList = false;

    void followJump(TCustomEntity* entity);

protected:
    void itemSelected(int row, bool selected) override;
};

} // namespace veritan
