#pragma once
// The thumbnail views of documents and files: cards over the entities of a folder or binder, with their
// pictures (decoded in the background, shared through the deliverable's cache), state strips and state
// icons. The contents views host them over their lists and get the inspector's choice relayed back.

#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "pictures/PictureService.h"
#include "thumbs/ThumbNailView.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;

namespace veritan {

class TThumbNailManager;

// One card: what it shows, taken when the list is filled so that painting never reads the entity tree.
struct TThumbCard {
    TCustomEntity* entity = nullptr; // the document, file or invalid document reference (null once freed)
    TCustomEntity* file = nullptr;   // the card's file: the entity itself, or a document's first child
    QString caption;
    std::string path; // the file's path; empty when it has none
    int mediaNo = -1;
    bool found = false;
    bool invalid = false;   // an invalid document reference
    bool paper = false;     // a document delivered on paper without a file
    bool attrIcon = false;  // the state icon is drawn at the card's corner
    std::uint8_t state = 0; // the state of the card's file (0 when none)
    enum Kind { Pending, Requested, Picture, Missing, FileIcon, Paper } kind = Pending;
};

// The card of an entity (a document, a file or an invalid document reference).
TThumbCard makeCard(TCustomEntity* entity);

// Cards by row, kept in pages made when a row of theirs is first used: filling a view with 100,000 rows
// allocates none of them.
class TThumbCardPages {
public:
    void reset(std::size_t rows) {
        m_pages.clear();
        m_pages.resize((rows + kPage - 1) / kPage);
    }
    TThumbCard& operator[](std::size_t row) {
        std::unique_ptr<TThumbCard[]>& page = m_pages[row / kPage];
        if (!page)
            page = std::make_unique<TThumbCard[]>(kPage);
        return page[row % kPage];
    }

private:
    static constexpr std::size_t kPage = 256;
    std::vector<std::unique_ptr<TThumbCard[]>> m_pages;
};

// The cards of a view. Pictures come from the picture service; the cards that still need one are asked
// of it, those in view first.
class TThumbCardModel : public QAbstractListModel, private TEntityFreedListener {
    Q_OBJECT
public:
    explicit TThumbCardModel(TPictureService& service, QObject* parent = nullptr);
    ~TThumbCardModel() override;

    // The cards of `entities`, each made by `maker` when a row is first asked for (painting, pictures,
    // selection), so that a fill of 100,000 entities reads none of them.
    void setEntities(std::vector<TCustomEntity*> entities, std::function<TThumbCard(TCustomEntity*)> maker);
    // Cards made beforehand.
    void setCards(std::vector<TThumbCard> cards);
    void clear() { setCards({}); }
    const TThumbCard& card(int row) const { return ensureCard(row); }
    int count() const { return static_cast<int>(m_entities.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The picture drawn on a card (none while it is still being decoded).
    QImage picture(int row) const;
    // Wants the pictures of rows first..last, then of the rows after them up to `after` and before them
    // down to `before`, in that order; drops every earlier request of this model. The service is asked for
    // at most kAskedAtOnce pictures at a time, the nearest first; the next ones as those arrive. The rows
    // out of view are asked for once every picture in view has come.
    void requestPictures(int first, int last, int before, int after);
    static constexpr int kAskedAtOnce = 128;
    // Whether pictures wanted by the last requestPictures() are still to be asked for or to arrive.
    bool waiting() const;
    // The card of a file shows its file's current state.
    void stateChanged(const TCustomEntity* entity);
    // Rows whose entity or file is this one.
    QList<int> rowsOf(const TCustomEntity* entity) const;
    TPictureService& service() const { return m_service; }

private:
    void EntityFreed(TCustomEntity* entity) override;
    void picturesArrived(const QList<TPictureResult>& results);
    TThumbCard& ensureCard(int row) const;
    // Appends the rows whose entity is this one (not a document's file).
    void rowsOfEntity(const TCustomEntity* entity, QList<int>& out) const;
    // The row at position `at` of the wished order (visible rows, then after, then before).
    int wishedRow(int at) const;
    int wishedCount() const;
    // Asks the service for the rows still waiting plus the next wished ones, up to kAskedAtOnce.
    void askNext();

    TPictureService& m_service;
    std::vector<TCustomEntity*> m_entities; // by row; null once freed
    std::function<TThumbCard(TCustomEntity*)> m_maker;
    mutable TThumbCardPages m_cards;
    mutable std::vector<char> m_made;
    // The rows of each entity, made on the many-th lookup after a fill; by a pass over the rows before,
    // or when an entity fills two rows.
    mutable QHash<const TCustomEntity*, int> m_rowOfEntity;
    mutable bool m_entitiesIndexed = false;
    mutable bool m_duplicateEntities = false;
    mutable int m_lookupsUnindexed = 0;
    // What the view wants: visible rows first..last, then up to `after`, then down to `before` (-1: none).
    int m_wishFirst = -1, m_wishLast = -1, m_wishBefore = -1, m_wishAfter = -1;
    int m_wishNext = 0;                       // the next position of the wished order not looked at yet
    std::vector<int> m_asked;                 // rows asked of the service whose picture has not arrived yet
    QHash<QString, QList<int>> m_askedByPath; // the same rows by their file's path
    bool m_askPosted = false;
    // Rows whose state changed in this turn of the event loop (-1: none).
    int m_stateTop = -1;
    int m_stateBottom = -1;
    bool m_stateFlushPosted = false;
};

// Cards for documents and files of a deliverable: pictures, icons, states, opening.
class TfrmThumbView : public TfrmThumbNailView {
    Q_OBJECT
public:
    explicit TfrmThumbView(QWidget* parent = nullptr, TPictureService* service = nullptr);
    ~TfrmThumbView() override;

    // Rebuilds the cards for a list of entities (documents and files get a card, in order).
    void Fill(const std::vector<TCustomEntity*>& entities);
    // Removes every card.
    void Clear();
    // The picture drawn on a card.
    QImage GetThumbnail(int row) const { return m_model->picture(row); }
    // Opens the file of the selected card with its associated program; false when nothing was opened.
    bool OpenSelected();
    // What a double click or the popup's "開く" does: OpenSelected() unless a host opens instead.
    virtual void openRequested() { OpenSelected(); }
    // Puts the keyboard focus into the grid when its panel is visible.
    virtual void FocusList();

    TThumbCardModel* model() const { return m_model; }
    QLabel* stxt() const { return m_stxt; }
    QAction* pmiOpen() const { return m_pmiOpen; }
    // The entity of the selected card, or null.
    TCustomEntity* selectedEntity() const;
    // The nearest folder of the entities last shown.
    TEdlFolder* folder() const { return m_folder; }
    // Selects, focuses and shows card `row` (-1: deselects all), without selecting through the observer.
    void selectRow(int row);

    // Rows ahead of and behind the visible ones whose pictures are asked for too (in screens).
    void setPrefetchScreens(int after, int before) {
        m_prefetchAfter = after;
        m_prefetchBefore = before;
    }

Q_SIGNALS:
    // Every selection change of the grid unless the view itself is changing it.
    void OnSelectItem(int row, bool selected);

protected:
    // Whether an entity of the list gets a card.
    virtual bool acceptsEntity(const TCustomEntity* entity) const;
    // The card of an accepted entity.
    virtual TThumbCard cardOf(TCustomEntity* entity) const { return makeCard(entity); }
    // After the selection of a card changed (not while the view changes it itself).
    virtual void itemSelected(int row, bool selected);
    // After a file was opened.
    virtual void AfterOpen(TCustomEntity*) {}
    void popupAboutToShow() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    bool m_suppressSelect = false; // set while the view fills or selects by itself

private:
    void requestVisiblePictures();
    void pictureAboutToBeMade();
    void registerWithManager();
    void unregisterFromManager();

    TPictureService& m_service;
    TThumbCardModel* m_model = nullptr;
    QLabel* m_stxt = nullptr;
    QAction* m_pmiOpen = nullptr;
    TEdlFolder* m_folder = nullptr;
    std::uint64_t m_registeredGeneration = 0; // the deliverable whose cache tells this view
    bool m_repaintPending = false;
    int m_prefetchAfter = 2;
    int m_prefetchBefore = 1;
};

// A thumbnail view inside a contents view: follows the folder and binder selected through the
// observer, relays the inspector's choice to its host list and sets states from its popup.
class TfrmContentsThumbView : public TfrmThumbView {
    Q_OBJECT
public:
    // Selects an entity in the host list (null: deselects).
    using HostSelect = std::function<void(TCustomEntity*)>;

    explicit TfrmContentsThumbView(QWidget* parent = nullptr, TPictureService* service = nullptr);
    ~TfrmContentsThumbView() override;

    void formCreate() override;
    void formDestroy() override;

    void setHostSelect(HostSelect select) { m_hostSelect = std::move(select); }

    // Selects, focuses and shows the card of the entity, or the first card when it has none.
    void SelectEntity(TCustomEntity* entity);
    // After a deliverable was read: follows the state changes of the new tree and empties the list.
    void ReloadParts();
    // Registers the state handler on the construction (idempotent) / takes it off again.
    void AttachStateHandler(TCustomEntityNode& construction);
    void DetachStateHandler();

    // Whether the view is in sight: its host view, its panel and its list are visible.
    bool isShowing() const;

    QAction* pmiSuitable() const { return m_pmiSuitable; }
    QAction* pmiUnSuitable() const { return m_pmiUnSuitable; }
    QAction* pmiNone() const { return m_pmiNone; }

    // Reactions to the observer (called by the handlers).
    void folderOrBinderSelected();
    virtual void jumpSelected() {}

protected:
    void itemSelected(int row, bool selected) override;
    void popupAboutToShow() override;
    void showEvent(QShowEvent* event) override;
    // The card to select after the view was shown (the observer's selection of its kind).
    virtual void selectAfterShow() {}
    // Fills from the children of the observer's folder, else of its binder; false when neither is set.
    bool refillFromObserver();
    void setStateFromPopup(std::uint8_t state);
    // The focus goes to this view's list once the current selection event is handled.
    void focusListAfterEvent();
    // After a jump: refills and selects the card of the observer's selection of this view's kind.
    void followJumpTo(TCustomEntity* selected);
    // Selects the card that shows the entity, if any.
    void selectCardOf(const TCustomEntity* entity);

private:
    HostSelect m_hostSelect;
    QAction* m_pmiSuitable = nullptr;
    QAction* m_pmiUnSuitable = nullptr;
    QAction* m_pmiNone = nullptr;
    QAction* m_separator = nullptr;
    std::unique_ptr<TModelChangeEventHandler> m_stateHandler;
    TCustomEntityNode* m_attachedTo = nullptr;

    friend class TfrmTestPicThumbView;
};

// Files of a folder or binder; also follows jumps to files.
class TfrmFilesThumbView : public TfrmContentsThumbView {
    Q_OBJECT
public:
    using TfrmContentsThumbView::TfrmContentsThumbView;
    void formCreate() override;
    void jumpSelected() override;

protected:
    void selectAfterShow() override;
    void AfterOpen(TCustomEntity* entity) override;
};

// Specimen photographs of a test folder.
class TfrmTestPicThumbView : public TfrmFilesThumbView {
    Q_OBJECT
public:
    explicit TfrmTestPicThumbView(QWidget* parent = nullptr, TPictureService* service = nullptr);
    void FocusList() override {}

protected:
    bool acceptsEntity(const TCustomEntity* entity) const override;
    void AfterOpen(TCustomEntity*) override {}
};

// The related documents of the relation window: a card per document (its first file's picture, state
// strip and caption); opening and the popup's items are the window's.
class TfrmRelationThumbView : public TfrmThumbView {
    Q_OBJECT
public:
    explicit TfrmRelationThumbView(QWidget* parent = nullptr, TPictureService* service = nullptr);
    void openRequested() override { Q_EMIT openWanted(); }
    // The related document of the selected card (an invalid reference included), or null.
    TEdlDocument* selectedDocument() const { return asDocument(selectedEntity()); }

Q_SIGNALS:
    // A double click or Enter on a card.
    void openWanted();

protected:
    bool acceptsEntity(const TCustomEntity* entity) const override { return asDocument(entity) != nullptr; }
    TThumbCard cardOf(TCustomEntity* entity) const override;
};

// Documents of a folder or binder; also follows jumps to documents.
class TfrmDocThumbView : public TfrmContentsThumbView {
    Q_OBJECT
public:
    using TfrmContentsThumbView::TfrmContentsThumbView;
    void formCreate() override;
    void jumpSelected() override;

protected:
    void selectAfterShow() override;
    void AfterOpen(TCustomEntity* entity) override;
};

} // namespace veritan
