#include "thumbs/ThumbViews.h"

#include "framework/Fonts.h"
#include "framework/Messages.h"
#include "framework/Shell.h"
#include "framework/StateImages.h"
#include "inspection/InspectData.h"
#include "inspection/InspectRules.h"
#include "inspection/SystemSettings.h"
#include "thumbnails/GraphicFormats.h"
#include "thumbnails/ThumbNailManager.h"
#include "views/ContentsMakers.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <unordered_set>

namespace veritan {

namespace {

constexpr int kLargeIcon = 32; // the large system icon's side
constexpr int kPaperSide = 50; // the picture of a document delivered on paper

QImage wrap(const Bitmap* bitmap) {
    if (!bitmap || bitmap->empty())
        return {};
    // Shares the cache's pixels: the image is drawn at once, while the cache is certainly alive.
    return QImage(bitmap->data(), bitmap->width(), bitmap->height(), static_cast<qsizetype>(bitmap->stride()),
                  QImage::Format_RGB888);
}

// A white square of the large-icon size with the icon of the file's type at its top-left.
QImage fileIconPicture(const std::string& path) {
    static QHash<QString, QImage> bySuffix;
    const QString name = QString::fromStdString(path);
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (auto it = bySuffix.constFind(suffix); it != bySuffix.constEnd())
        return *it;
    // By the name alone: the medium may be slow or gone, and the type's icon is all that is needed.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    QImage picture(kLargeIcon, kLargeIcon, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    icon.paint(&p, QRect(0, 0, kLargeIcon, kLargeIcon));
    p.end();
    bySuffix.insert(suffix, picture);
    return picture;
}

// A white square with a sheet of paper on it.
QImage paperPicture() {
    static const QImage picture = [] {
        QImage image(kPaperSide, kPaperSide, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPolygon sheet({{10, 4}, {32, 4}, {41, 13}, {41, 46}, {10, 46}});
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(250, 248, 235));
        p.drawPolygon(sheet);
        p.setBrush(QColor(220, 218, 200));
        p.drawPolygon(QPolygon({{32, 4}, {32, 13}, {41, 13}}));
        p.setPen(QColor(150, 150, 150));
        for (int y = 18; y <= 40; y += 5)
            p.drawLine(15, y, 36, y);
        return image;
    }();
    return picture;
}

bool isPhotoOrTestFolder(const TEdlFolder* folder) {
    return folder && (folder->Property.Attr == "PHOTO" || folder->Property.Attr == "TEST");
}

} // namespace

TThumbCard makeCard(TCustomEntity* entity) {
    TThumbCard card;
    card.entity = entity;
    const TEdlDocument* document = asDocument(entity);
    card.invalid = document && document->IsInvalid();
    card.caption = card.invalid ? QStringLiteral("無効な関連付け") : QString::fromStdString(entity->Name);
    if (asFile(entity))
        card.file = entity;
    else if (document && !card.invalid && !document->Children.empty() && asFile(document->Children[0]))
        card.file = document->Children[0];
    if (const TEdlFile* file = asFile(card.file)) {
        card.path = file->DeliveredFile->Path;
        card.mediaNo = file->DeliveredFile->MediaNo;
        card.found = file->DeliveredFile->Found;
        card.state = file->InspectState();
    }
    const TEdlFolder* folder = FolderOf(entity);
    card.attrIcon = !card.invalid && folder && !isPhotoOrTestFolder(folder) && !folder->Property.Name.empty();
    if (card.path.empty() && document && document->PaperDelivered)
        card.kind = TThumbCard::Paper;
    else if (!card.found || card.path.empty())
        card.kind = TThumbCard::Missing;
    else if (!canPicture(card.path))
        card.kind = TThumbCard::FileIcon;
    else
        card.kind = TThumbCard::Pending;
    return card;
}

// ---- the cards -----------------------------------------------------------------------------------

TThumbCardModel::TThumbCardModel(TPictureService& service, QObject* parent)
    : QAbstractListModel(parent), m_service(service) {
    AddEntityFreedListener(this);
    connect(&service, &TPictureService::picturesArrived, this, &TThumbCardModel::picturesArrived);
}

TThumbCardModel::~TThumbCardModel() {
    RemoveEntityFreedListener(this);
    m_service.forget(this);
}

void TThumbCardModel::setEntities(std::vector<TCustomEntity*> entities,
                                  std::function<TThumbCard(TCustomEntity*)> maker) {
    m_service.forget(this);
    beginResetModel();
    m_entities = std::move(entities);
    m_maker = std::move(maker);
    m_cards.reset(m_entities.size());
    m_made.assign(m_entities.size(), 0);
    m_askedByPath.clear();
    m_rowOfEntity.clear();
    m_entitiesIndexed = false;
    m_duplicateEntities = false;
    m_lookupsUnindexed = 0;
    m_stateTop = m_stateBottom = -1;
    m_wishFirst = m_wishLast = m_wishBefore = m_wishAfter = -1;
    m_wishNext = 0;
    m_asked.clear();
    endResetModel();
}

void TThumbCardModel::setCards(std::vector<TThumbCard> cards) {
    std::vector<TCustomEntity*> entities;
    entities.reserve(cards.size());
    for (const TThumbCard& c : cards)
        entities.push_back(c.entity);
    setEntities(std::move(entities), {});
    for (std::size_t i = 0; i < cards.size(); ++i) {
        m_cards[i] = std::move(cards[i]);
        m_made[i] = 1;
    }
}

TThumbCard& TThumbCardModel::ensureCard(int row) const {
    const auto r = static_cast<std::size_t>(row);
    if (!m_made[r]) {
        m_made[r] = 1;
        TCustomEntity* entity = m_entities[r];
        if (entity)
            m_cards[r] = m_maker ? m_maker(entity) : makeCard(entity);
        else
            m_cards[r].kind = TThumbCard::FileIcon; // freed before it was ever shown
    }
    return m_cards[r];
}

namespace {
// Lookups of an entity's rows answered by a pass over the rows before the rows are indexed: a view
// filled with 100,000 entities builds no index for the few lookups a selection needs, and one for the
// thousands a CSV import of marks makes.
constexpr int kLookupsBeforeIndex = 16;
} // namespace

void TThumbCardModel::rowsOfEntity(const TCustomEntity* entity, QList<int>& out) const {
    if (!entity)
        return;
    if (!m_entitiesIndexed && ++m_lookupsUnindexed > kLookupsBeforeIndex) {
        // One int per entity, keyed by the pointer alone: made without reading any entity, and freed at
        // once when the view is filled again.
        m_rowOfEntity.reserve(static_cast<qsizetype>(m_entities.size()));
        for (std::size_t i = 0; i < m_entities.size(); ++i) {
            TCustomEntity* e = m_entities[i];
            if (!e)
                continue;
            const qsizetype before = m_rowOfEntity.size();
            m_rowOfEntity.emplace(e, static_cast<int>(i));
            if (m_rowOfEntity.size() == before) {
                m_duplicateEntities = true; // the same entity in two rows: looked up by a pass
                break;
            }
        }
        m_entitiesIndexed = true;
    }
    if (m_entitiesIndexed && !m_duplicateEntities) {
        if (const auto it = m_rowOfEntity.constFind(entity);
            it != m_rowOfEntity.constEnd() && m_entities[static_cast<std::size_t>(*it)] == entity)
            out.append(*it);
        return;
    }
    for (std::size_t i = 0; i < m_entities.size(); ++i)
        if (m_entities[i] == entity)
            out.append(static_cast<int>(i));
}

QList<int> TThumbCardModel::rowsOf(const TCustomEntity* entity) const {
    QList<int> rows;
    rowsOfEntity(entity, rows);
    // A document's card shows its first file: the file's changes and frees concern the document's row.
    if (entity && entity->Parent) {
        QList<int> parents;
        rowsOfEntity(entity->Parent, parents);
        for (int row : parents) {
            const auto r = static_cast<std::size_t>(row);
            if (m_made[r] && m_cards[r].file == entity)
                rows.append(row);
        }
    }
    return rows;
}

int TThumbCardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant TThumbCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const TThumbCard& c = card(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return c.caption;
    case CardStateRole:
        return c.state;
    case CardAttrIconRole:
        return c.attrIcon ? QVariant::fromValue(stateIcon(c.state)) : QVariant();
    case CardPictureRole:
        return picture(index.row());
    default:
        return {};
    }
}

QImage TThumbCardModel::picture(int row) const {
    auto& c = const_cast<TThumbCard&>(card(row));
    switch (c.kind) {
    case TThumbCard::Pending:
    case TThumbCard::Requested:
    case TThumbCard::Picture:
        // Another view may have asked for it meanwhile: the service's cache is shared.
        if (QImage cached = m_service.cached(c.path); !cached.isNull()) {
            c.kind = TThumbCard::Picture;
            return cached;
        }
        if (c.kind == TThumbCard::Picture)
            c.kind = TThumbCard::Pending; // left the cache, or the deliverable was read again
        return {};
    case TThumbCard::Missing: {
        // The picture made while the file was there, else the placeholder of its medium.
        if (QImage cached = m_service.cached(c.path); !cached.isNull())
            return cached;
        if (!HasInspectData())
            return {};
        return wrap(InspectData().ThumbNailManager().Placeholder(c.mediaNo, TPictureService::kCardHeight,
                                                                 TPictureService::kCardWidth));
    }
    case TThumbCard::FileIcon:
        return fileIconPicture(c.path);
    case TThumbCard::Paper:
        return paperPicture();
    }
    return {};
}

namespace {
// Rows looked at in one turn of the event loop while looking for the next ones to ask for: those whose
// card is made on the way or whose picture is looked up in the cache, and those passed over as done
// already. The rest is looked at in the next turns, so no turn holds the window up, however many rows.
constexpr int kLookedAtPerTurn = 2048;
constexpr int kPassedOverPerTurn = 65536;
} // namespace

bool TThumbCardModel::waiting() const {
    return !m_asked.empty() || m_wishNext < wishedCount();
}

int TThumbCardModel::wishedCount() const {
    if (m_wishFirst < 0)
        return 0;
    const int visible = m_wishLast - m_wishFirst + 1;
    const int after = std::max(0, m_wishAfter - m_wishLast);
    const int before = std::max(0, m_wishFirst - m_wishBefore);
    return visible + after + before;
}

int TThumbCardModel::wishedRow(int at) const {
    const int visible = m_wishLast - m_wishFirst + 1;
    if (at < visible)
        return m_wishFirst + at;
    at -= visible;
    const int after = std::max(0, m_wishAfter - m_wishLast);
    if (at < after)
        return m_wishLast + 1 + at;
    return m_wishFirst - 1 - (at - after);
}

void TThumbCardModel::requestPictures(int first, int last, int before, int after) {
    const int n = count();
    // Cards asked for earlier go back to waiting; those still wanted are asked for again below.
    for (int row : m_asked)
        if (row < n && m_cards[static_cast<std::size_t>(row)].kind == TThumbCard::Requested)
            m_cards[static_cast<std::size_t>(row)].kind = TThumbCard::Pending;
    m_asked.clear();
    m_wishNext = 0;
    if (first < 0 || n == 0 || first >= n) {
        m_wishFirst = m_wishLast = m_wishBefore = m_wishAfter = -1;
    } else {
        m_wishFirst = first;
        m_wishLast = std::clamp(last, first, n - 1);
        m_wishAfter = std::clamp(after, m_wishLast, n - 1);
        m_wishBefore = std::clamp(before, 0, m_wishFirst);
    }
    // Cards asked for earlier but now far away go back to waiting: their decode is dropped.
    askNext();
}

void TThumbCardModel::askNext() {
    // Those asked before and still waiting keep their place (a request being decoded is not asked twice).
    std::erase_if(m_asked, [this](int row) {
        return row >= count() || m_cards[static_cast<std::size_t>(row)].kind != TThumbCard::Requested;
    });
    const int wished = wishedCount();
    const int visible = m_wishFirst < 0 ? 0 : m_wishLast - m_wishFirst + 1;
    // The rows around the view wait until every picture in view has come: decoded meanwhile, they would
    // take from the pictures in view whatever share of the cores the machine leaves this program.
    int inViewWaiting = static_cast<int>(std::count_if(
        m_asked.begin(), m_asked.end(), [this](int row) { return row >= m_wishFirst && row <= m_wishLast; }));
    bool heldBack = false;
    int looked = 0, passed = 0;
    while (static_cast<int>(m_asked.size()) < kAskedAtOnce && m_wishNext < wished &&
           looked < kLookedAtPerTurn && passed < kPassedOverPerTurn) {
        const bool inView = m_wishNext < visible;
        if (!inView && inViewWaiting > 0) {
            heldBack = true; // asked for again as the pictures in view arrive
            break;
        }
        const int row = wishedRow(m_wishNext++);
        const auto r = static_cast<std::size_t>(row);
        if (m_made[r] && !inView && m_cards[r].kind != TThumbCard::Pending &&
            m_cards[r].kind != TThumbCard::Requested) {
            ++passed; // done already; whether its picture is still cached is seen once it comes into view
            continue;
        }
        ++looked;
        TThumbCard& c = ensureCard(row);
        if (c.kind == TThumbCard::Picture || c.kind == TThumbCard::Pending)
            // Left the cache: asked for again; came meanwhile (asked for by another view, or by this one
            // before it scrolled on): nothing to ask for.
            c.kind = m_service.cached(c.path).isNull() ? TThumbCard::Pending : TThumbCard::Picture;
        if (c.kind != TThumbCard::Pending && c.kind != TThumbCard::Requested)
            continue;
        c.kind = TThumbCard::Requested;
        m_asked.push_back(row);
        inViewWaiting += inView;
    }
    std::vector<TPictureRequest> requests;
    requests.reserve(m_asked.size());
    m_askedByPath.clear();
    for (int row : m_asked) {
        const TThumbCard& c = m_cards[static_cast<std::size_t>(row)];
        requests.push_back(
            {c.path, c.found, QSize(TPictureService::kCardWidth, TPictureService::kCardHeight)});
        m_askedByPath[QString::fromStdString(c.path)].append(row);
    }
    m_service.want(this, std::move(requests));
    // Stopped by the number of rows looked at: the next turn goes on from there.
    if (!heldBack && static_cast<int>(m_asked.size()) < kAskedAtOnce && m_wishNext < wished && !m_askPosted) {
        m_askPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_askPosted = false;
                askNext();
            },
            Qt::QueuedConnection);
    }
}

void TThumbCardModel::picturesArrived(const QList<TPictureResult>& results) {
    int top = -1, bottom = -1;
    for (const TPictureResult& result : results) {
        if (result.size != QSize(TPictureService::kCardWidth, TPictureService::kCardHeight))
            continue;
        // The rows asked for it; rows that show the same picture and were not asked for find it in the
        // cache when they are painted or asked for.
        const auto it = m_askedByPath.constFind(result.path);
        if (it == m_askedByPath.constEnd())
            continue;
        const TThumbCard::Kind kind = result.outcome == TPictureOutcome::Picture   ? TThumbCard::Picture
                                      : result.outcome == TPictureOutcome::Missing ? TThumbCard::Missing
                                                                                   : TThumbCard::FileIcon;
        for (int row : *it) {
            TThumbCard& c = m_cards[static_cast<std::size_t>(row)];
            if (c.kind == TThumbCard::Pending || c.kind == TThumbCard::Requested)
                c.kind = kind;
            top = top < 0 ? row : std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    // One notice for the whole batch: the grid repaints the cards in view once.
    if (top >= 0)
        Q_EMIT dataChanged(index(top), index(bottom), {CardPictureRole});
    // Some of this model's pictures came: the next wished ones take their places in the queue at once,
    // so the workers never run dry while more is wanted.
    if (top >= 0 && m_wishFirst >= 0) {
        askNext();
        m_service.schedule();
    }
}

void TThumbCardModel::stateChanged(const TCustomEntity* entity) {
    for (int row : rowsOf(entity)) {
        if (!m_made[static_cast<std::size_t>(row)])
            continue; // made later with the state of then
        TThumbCard& c = m_cards[static_cast<std::size_t>(row)];
        if (c.file != entity)
            continue;
        c.state = entity->InspectState();
        m_stateTop = m_stateTop < 0 ? row : std::min(m_stateTop, row);
        m_stateBottom = std::max(m_stateBottom, row);
    }
    // The changes of one turn of the event loop (a CSV import sets thousands) go out as one notice.
    if (m_stateTop >= 0 && !m_stateFlushPosted) {
        m_stateFlushPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_stateFlushPosted = false;
                const int top = m_stateTop, bottom = std::min(m_stateBottom, count() - 1);
                m_stateTop = m_stateBottom = -1;
                if (top >= 0 && top <= bottom)
                    Q_EMIT dataChanged(index(top), index(bottom), {CardStateRole, CardAttrIconRole});
            },
            Qt::QueuedConnection);
    }
}

void TThumbCardModel::EntityFreed(TCustomEntity* entity) {
    if (m_entities.empty())
        return;
    // Only the entity's own part is left: its parent is read as an address, never followed.
    const QList<int> rows = rowsOf(entity);
    // The card keeps what it showed but no longer refers to the freed entity.
    for (int row : rows) {
        const auto r = static_cast<std::size_t>(row);
        if (m_entities[r] == entity) {
            if (!m_made[r])
                ensureCard(row); // made while its entity is still readable
            m_entities[r] = nullptr;
        }
        TThumbCard& c = m_cards[r];
        if (c.entity == entity)
            c.entity = nullptr;
        if (c.file == entity)
            c.file = nullptr;
    }
}

// ---- documents and files -------------------------------------------------------------------------

TfrmThumbView::TfrmThumbView(QWidget* parent, TPictureService* service)
    : TfrmThumbNailView(parent), m_service(service ? *service : TPictureService::instance()) {
    setObjectName(QStringLiteral("frmThumbView"));
    m_model = new TThumbCardModel(m_service, this);
    ListView()->setModel(m_model);

    m_stxt = new QLabel(QStringLiteral("書類がありません。"), pnlListView());
    m_stxt->setObjectName(QStringLiteral("stxt"));
    m_stxt->setFont(uiFont(15));
    m_stxt->move(12, 12);
    m_stxt->adjustSize();
    m_stxt->hide();

    m_pmiOpen = popupMenu()->addAction(QStringLiteral("開く(&O)"));
    m_pmiOpen->setObjectName(QStringLiteral("pmiOpen"));
    connect(m_pmiOpen, &QAction::triggered, this, [this] { openRequested(); });
    connect(ListView(), &QAbstractItemView::activated, this, [this] { openRequested(); });

    connect(ListView(), &TThumbGridView::visibleRowsChanged, this, &TfrmThumbView::requestVisiblePictures);
    connect(ListView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (m_suppressSelect)
                    return;
                for (const QModelIndex& i : deselected.indexes())
                    itemSelected(i.row(), false);
                for (const QModelIndex& i : selected.indexes())
                    itemSelected(i.row(), true);
            });
    connect(ListView()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    ListView()->scrollTo(current);
            });
}

TfrmThumbView::~TfrmThumbView() {
    unregisterFromManager();
}

void TfrmThumbView::registerWithManager() {
    // Told apart by the deliverable's generation: a new cache may get the address of the freed one.
    const std::uint64_t generation = HasInspectData() ? InspectData().Generation() : 0;
    if (generation == m_registeredGeneration)
        return;
    unregisterFromManager();
    if (generation != 0)
        InspectData().ThumbNailManager().AddListener<&TfrmThumbView::pictureAboutToBeMade>(this);
    m_registeredGeneration = generation;
}

void TfrmThumbView::unregisterFromManager() {
    // Only while that cache is still the open deliverable's: an older one is gone with its data.
    if (m_registeredGeneration != 0 && HasInspectData() &&
        InspectData().Generation() == m_registeredGeneration)
        InspectData().ThumbNailManager().RemoveView(this);
    m_registeredGeneration = 0;
}

void TfrmThumbView::pictureAboutToBeMade() {
    // Repaint once the application is idle: the picture is in the cache by then.
    if (!pnlListView()->isVisible() || m_repaintPending)
        return;
    m_repaintPending = true;
    QTimer::singleShot(0, this, [this] {
        m_repaintPending = false;
        ListView()->viewport()->update();
    });
}

bool TfrmThumbView::acceptsEntity(const TCustomEntity* entity) const {
    return asDocument(entity) || asFile(entity);
}

void TfrmThumbView::Fill(const std::vector<TCustomEntity*>& entities) {
    const bool was = m_suppressSelect;
    m_suppressSelect = true;
    setUpdatesEnabled(false);
    registerWithManager();
    m_folder = entities.empty() || !entities.front() ? nullptr : FolderOf(entities.front());
    std::vector<TCustomEntity*> accepted;
    accepted.reserve(entities.size());
    // The only pass over every entity: one look at each, with the entities a few places ahead already on
    // their way from memory (they lie scattered, and waiting for each in turn costs more than the look).
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < entities.size(); ++i) {
#if defined(__GNUC__) || defined(__clang__)
        if (i + kAhead < entities.size() && entities[i + kAhead])
            __builtin_prefetch(entities[i + kAhead]);
#endif
        if (TCustomEntity* entity = entities[i]; entity && acceptsEntity(entity))
            accepted.push_back(entity);
    }
    // The cards are made as rows are shown.
    m_model->setEntities(std::move(accepted), [this](TCustomEntity* entity) { return cardOf(entity); });
    m_stxt->setVisible(m_model->count() == 0);
    if (m_stxt->isVisible())
        m_stxt->raise();
    ListView()->selectionModel()->clear();
    ListView()->Relayout(true);
    setUpdatesEnabled(true);
    m_suppressSelect = was;
    requestVisiblePictures();
}

void TfrmThumbView::Clear() {
    Fill({});
    m_folder = nullptr;
}

void TfrmThumbView::requestVisiblePictures() {
    if (!isVisible()) {
        m_model->requestPictures(-1, -1, -1, -1);
        return;
    }
    const auto [first, last] = ListView()->visibleRows();
    const int perScreen = first < 0 ? 0 : last - first + 1;
    m_model->requestPictures(first, last, first - perScreen * m_prefetchBefore,
                             last + perScreen * m_prefetchAfter);
}

void TfrmThumbView::showEvent(QShowEvent* event) {
    TfrmThumbNailView::showEvent(event);
    QTimer::singleShot(0, this, &TfrmThumbView::requestVisiblePictures);
}

void TfrmThumbView::hideEvent(QHideEvent* event) {
    TfrmThumbNailView::hideEvent(event);
    m_model->requestPictures(-1, -1, -1, -1); // nothing is decoded for a view nobody sees
}

TCustomEntity* TfrmThumbView::selectedEntity() const {
    const QModelIndexList rows = ListView()->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? nullptr : m_model->card(rows.first().row()).entity;
}

void TfrmThumbView::selectRow(int row) {
    const bool was = m_suppressSelect;
    m_suppressSelect = true;
    if (row < 0 || row >= m_model->count()) {
        ListView()->selectionModel()->clear();
    } else {
        const QModelIndex index = m_model->index(row);
        ListView()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        ListView()->scrollTo(index);
    }
    m_suppressSelect = was;
}

void TfrmThumbView::FocusList() {
    if (pnlListView()->isVisible())
        ListView()->setFocus();
}

void TfrmThumbView::itemSelected(int row, bool selected) {
    Q_EMIT OnSelectItem(row, selected);
}

void TfrmThumbView::popupAboutToShow() {
    const TCustomEntity* entity = selectedEntity();
    m_pmiOpen->setEnabled(entity && !(asDocument(entity) && asDocument(entity)->IsInvalid()));
}

bool TfrmThumbView::OpenSelected() {
    const QModelIndexList rows = ListView()->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return false;
    const TThumbCard& card = m_model->card(rows.first().row());
    TEdlFile* file = asFile(card.file);
    if (!file || card.invalid)
        return false;
    if (file->DeliveredFile->Exists()) {
        const bool opened =
            openWithAssociatedProgram(this, QString::fromStdString(file->DeliveredFile->Path)) ==
            TOpenResult::Opened;
        if (opened && card.entity)
            AfterOpen(card.entity);
        return opened;
    }
    showInformation(this,
                    file->PaperDelivered
                        ? QStringLiteral("紙による納品がされているため、ファイルを開くことはできません。")
                        : QString::fromStdString(MissingFileMessage(file)));
    return false;
}

// ---- inside a contents view ----------------------------------------------------------------------

namespace {

// Follows the folder or binder selected through the observer (not during a jump).
class TModelChangeEventHandlerThumb : public TModelChangeEventHandler {
public:
    explicit TModelChangeEventHandlerThumb(TfrmContentsThumbView* view) : m_view(view) {}
    void Changed(TModelObject*) override {
        if (m_view)
            m_view->folderOrBinderSelected();
    }

private:
    QPointer<TfrmContentsThumbView> m_view;
};

// Follows jumps to a file or document found elsewhere.
class TModelChangeEventHandlerThumbJump : public TModelChangeEventHandler {
public:
    explicit TModelChangeEventHandlerThumbJump(TfrmContentsThumbView* view) : m_view(view) {}
    void Changed(TModelObject*) override {
        if (m_view && EntityObserver().Jumping() && m_view->isShowing())
            m_view->jumpSelected();
    }

private:
    QPointer<TfrmContentsThumbView> m_view;
};

// Recolours the cards of a file whose state changed.
class TInspectStateChangeEventHandlerCTV : public TModelChangeEventHandler {
public:
    explicit TInspectStateChangeEventHandlerCTV(TfrmContentsThumbView* view) : m_view(view) {}
    void Changed(TModelObject* object) override {
        auto* entity = dynamic_cast<TCustomEntity*>(object);
        if (m_view && asFile(entity))
            m_view->model()->stateChanged(entity);
    }

private:
    QPointer<TfrmContentsThumbView> m_view;
};

} // namespace

TfrmContentsThumbView::TfrmContentsThumbView(QWidget* parent, TPictureService* service)
    : TfrmThumbView(parent, service) {
    setObjectName(QStringLiteral("frmContentsThumbView"));
    m_separator = popupMenu()->addSeparator();
    const auto item = [this](const char* name, const QString& text, int tag, std::uint8_t state) {
        QAction* action = popupMenu()->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, state] { setStateFromPopup(state); });
        return action;
    };
    m_pmiSuitable = item("pmiSuitable", QStringLiteral("「検査済」にする(&I)"), 0, isInspected);
    m_pmiUnSuitable = item("pmiUnSuitable", QStringLiteral("「指摘あり」にする(&U)"), 1, isFinding);
    m_pmiNone = item("pmiNone", QStringLiteral("「－」にする(&N)"), 2, isNotInspected);
    m_stateHandler = std::make_unique<TInspectStateChangeEventHandlerCTV>(this);
}

TfrmContentsThumbView::~TfrmContentsThumbView() {
    DetachStateHandler();
}

void TfrmContentsThumbView::formCreate() {
    EntityObserver().AddFolderHandler(std::make_unique<TModelChangeEventHandlerThumb>(this));
    EntityObserver().AddBinderHandler(std::make_unique<TModelChangeEventHandlerThumb>(this));
}

void TfrmContentsThumbView::formDestroy() {
    setHostSelect({});
    DetachStateHandler();
}

bool TfrmContentsThumbView::isShowing() const {
    const QWidget* host = HostView(this, 2);
    return host && host->isVisible() && parentWidget() && parentWidget()->isVisible() &&
           pnlListView()->isVisible();
}

void TfrmContentsThumbView::AttachStateHandler(TCustomEntityNode& construction) {
    if (m_attachedTo && m_attachedTo != &construction)
        DetachStateHandler();
    RegisterOnTree(construction, m_stateHandler.get());
    m_attachedTo = &construction;
}

void TfrmContentsThumbView::DetachStateHandler() {
    // Only a tree that is still alive: the previous deliverable's went away with its data.
    if (m_attachedTo && HasInspectData() && m_attachedTo == &InspectData().ConstructionFolder())
        UnregisterFromTree(*m_attachedTo, m_stateHandler.get());
    m_attachedTo = nullptr;
}

void TfrmContentsThumbView::ReloadParts() {
    m_attachedTo = nullptr; // the old tree is gone
    AttachStateHandler(InspectData().ConstructionFolder());
    Clear();
}

bool TfrmContentsThumbView::refillFromObserver() {
    TEntityObserver& observer = EntityObserver();
    TCustomEntityNode* node = observer.SelectedFolder();
    if (!node)
        node = observer.SelectedBinder();
    if (!node)
        return false;
    std::vector<TCustomEntity*> entities;
    entities.reserve(node->Children.Count());
    for (const auto& child : node->Children)
        entities.push_back(child.get());
    const bool was = m_suppressSelect;
    m_suppressSelect = true;
    Fill(entities);
    m_suppressSelect = was;
    return true;
}

void TfrmContentsThumbView::folderOrBinderSelected() {
    if (!isShowing() || EntityObserver().Jumping())
        return;
    focusListAfterEvent();
    TEntityObserver& observer = EntityObserver();
    const TCustomEntityNode* node = observer.SelectedFolder();
    if (!node)
        node = observer.SelectedBinder();
    if (!node || node->Children.empty())
        return;
    refillFromObserver();
    const bool was = m_suppressSelect;
    m_suppressSelect = true;
    FocusList();
    selectRow(model()->count() > 0 ? 0 : -1);
    m_suppressSelect = was;
}

void TfrmContentsThumbView::focusListAfterEvent() {
    QPointer<TfrmContentsThumbView> self(this);
    TFocusEventHandler::instance().SetFocusTarget(
        [self] {
            if (self)
                self->FocusList();
        },
        this);
}

void TfrmContentsThumbView::followJumpTo(TCustomEntity* selected) {
    refillFromObserver();
    focusListAfterEvent();
    SelectEntity(selected);
}

void TfrmContentsThumbView::selectCardOf(const TCustomEntity* entity) {
    if (!entity)
        return;
    for (int i : model()->rowsOf(entity))
        if (model()->card(i).entity == entity) {
            selectRow(i);
            return;
        }
}

void TfrmContentsThumbView::showEvent(QShowEvent* event) {
    if (!EntityObserver().Jumping()) {
        refillFromObserver();
        selectAfterShow();
    }
    TfrmThumbView::showEvent(event);
}

void TfrmContentsThumbView::SelectEntity(TCustomEntity* entity) {
    int row = -1;
    if (entity)
        for (int i : model()->rowsOf(entity))
            if (model()->card(i).entity == entity) {
                row = i;
                break;
            }
    if (row < 0 && model()->count() > 0)
        row = 0;
    selectRow(row);
    FocusList();
}

void TfrmContentsThumbView::itemSelected(int row, bool selected) {
    TfrmThumbView::itemSelected(row, selected);
    TCustomEntity* entity = model()->card(row).entity;
    if (selected) {
        if (entity && m_hostSelect)
            m_hostSelect(entity);
        return;
    }
    // Deselected: nothing is chosen any more, here or in the host list.
    if (!ListView()->selectionModel()->hasSelection()) {
        EntityObserver().SelectDocument(nullptr);
        EntityObserver().SelectFile(nullptr);
        if (m_hostSelect)
            m_hostSelect(nullptr);
    }
}

void TfrmContentsThumbView::popupAboutToShow() {
    TfrmThumbView::popupAboutToShow();
    const bool any = ListView()->selectionModel()->hasSelection();
    for (QAction* a : {m_pmiSuitable, m_pmiUnSuitable, m_pmiNone})
        a->setEnabled(any);
}

void TfrmContentsThumbView::setStateFromPopup(std::uint8_t state) {
    TCustomEntity* entity = selectedEntity();
    if (!entity)
        return;
    // A file itself, or a document's first file; through the same rule as every other view.
    if (asFile(entity) || asDocument(entity))
        setStateByHand(entity, state);
}

// ---- the concrete views --------------------------------------------------------------------------

void TfrmFilesThumbView::formCreate() {
    TfrmContentsThumbView::formCreate();
    EntityObserver().AddFileHandler(std::make_unique<TModelChangeEventHandlerThumbJump>(this));
}

void TfrmFilesThumbView::jumpSelected() {
    followJumpTo(EntityObserver().SelectedFile());
}

void TfrmFilesThumbView::selectAfterShow() {
    selectCardOf(EntityObserver().SelectedFile());
}

void TfrmFilesThumbView::AfterOpen(TCustomEntity* entity) {
    markOpenedForViewing(entity, true, SystemSettings());
}

TfrmTestPicThumbView::TfrmTestPicThumbView(QWidget* parent, TPictureService* service)
    : TfrmFilesThumbView(parent, service) {
    setObjectName(QStringLiteral("frmTestPicThumbView"));
    for (QAction* a : {m_separator, m_pmiSuitable, m_pmiUnSuitable, m_pmiNone})
        a->setVisible(false);
}

bool TfrmTestPicThumbView::acceptsEntity(const TCustomEntity* entity) const {
    return asFile(entity) && entity->Node && std::string_view(entity->Node.name()) == "試料供試体写真情報";
}

TfrmRelationThumbView::TfrmRelationThumbView(QWidget* parent, TPictureService* service)
    : TfrmThumbView(parent, service) {
    setObjectName(QStringLiteral("frmRelationThumbView"));
}

TThumbCard TfrmRelationThumbView::cardOf(TCustomEntity* entity) const {
    TThumbCard card = makeCard(entity);
    // Captioned by the related file's name, as the relation lists are.
    if (const TEdlFile* file = asFile(card.file); file && !card.invalid)
        card.caption = QString::fromStdString(file->JPNName.empty() ? file->Name : file->JPNName);
    return card;
}

void TfrmDocThumbView::formCreate() {
    TfrmContentsThumbView::formCreate();
    EntityObserver().AddDocumentHandler(std::make_unique<TModelChangeEventHandlerThumbJump>(this));
}

void TfrmDocThumbView::jumpSelected() {
    followJumpTo(EntityObserver().SelectedDocument());
}

void TfrmDocThumbView::selectAfterShow() {
    selectCardOf(EntityObserver().SelectedDocument());
}

void TfrmDocThumbView::AfterOpen(TCustomEntity* entity) {
    markOpenedForViewing(entity, true, SystemSettings());
}

} // namespace veritan
