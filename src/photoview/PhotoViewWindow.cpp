/*
 * The main viewer window: a canvas showing the current photograph or one of its reference
 * drawings, a side panel with the record's management items and its drawing list, and a strip of
 * cards driven by PhotoListModel. The current row flows from the actions or from the strip's
 * current index into currentFromView, which refreshes the panels and calls showCurrentPicture.
 * Large pictures are decoded on a two-thread pool and come back on the GUI thread through queued
 * calls to pictureDecoded, where the ticket and the wanted key hold back stale results. Decoded
 * pictures go into a cache bounded by size in KiB, which is also filled ahead for the neighbouring
 * rows. firstScreenShown is emitted once per album, when the window is visible, the current
 * picture is shown and no card on screen is waiting.
 */
#include "PhotoViewWindow.h"

#include "PhotoCanvas.h"
#include "PhotoListModel.h"
#include "PhotoStripDelegate.h"
#include "PictureDecode.h"
#include "ToolIcons.h"

#include "base/FileUtil.h"
#include "base/SettingsStore.h"
#include "framework/FormControl.h"
#include "framework/TitlePanel.h"
#include "thumbnails/GraphicFormats.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace veritan::photoview {

namespace {

// This section name is used both by the form control and by the stored splitter sizes.
const char* const kSection = "frmPhotoView";
// The cost of m_pictures is counted in KiB, so this is 384 MiB of decoded pictures.
constexpr int kCacheKiB = 384 * 1024; // large pictures kept for stepping back and forth
constexpr int kMaxPictureSide = 8192; // a sharper picture is never decoded beyond this
constexpr QSize kDrawingIcon{96, 72};

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// "1" and "0" become the yes and no labels. Any other value, including an empty one, is shown as
// it stands.
QString flagText(const std::string& value) {
    if (value == "1")
        return QStringLiteral("該当");
    if (value == "0")
        return QStringLiteral("非該当");
    return text(value);
}

// Cache entries and decode results are matched by this UTF-8 path string, so two spellings of one
// file count as different keys.
QString keyOf(const std::filesystem::path& path) {
    return QString::fromStdString(pathToUtf8(path));
}

// The folder is made absolute, cleaned and given native separators for the title and the messages.
QString nativeFolder(const std::filesystem::path& folder) {
    return QDir::toNativeSeparators(
        QDir::cleanPath(QString::fromStdString(pathToUtf8(std::filesystem::absolute(folder)))));
}

// The information rows: item name and value, in the order of the management file.
std::vector<std::pair<QString, QString>> informationOf(const PhotoRecord& r) {
    std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("シリアル番号"), text(r.serial)},
        {QStringLiteral("写真ファイル名"), text(r.fileName)},
        {QStringLiteral("写真-大分類"), text(r.major)},
        {QStringLiteral("写真区分"), text(r.kind)},
        {QStringLiteral("工種"), text(r.work)},
        {QStringLiteral("種別"), text(r.type)},
        {QStringLiteral("細別"), text(r.detail)},
        {QStringLiteral("写真タイトル"), text(r.title)},
        {QStringLiteral("撮影箇所"), text(r.place)},
        {QStringLiteral("撮影年月日"), text(r.date)},
        {QStringLiteral("請負者説明文"), text(r.contractorNote)},
        {QStringLiteral("代表写真"), flagText(r.representative)},
        {QStringLiteral("提出頻度写真"), flagText(r.frequency)},
    };
    // The Japanese file name is inserted at index 2, just after the file name. showInformation
    // relies on the file name staying at index 1.
    if (!r.fileJpnName.empty())
        rows.insert(rows.begin() + 2, {QStringLiteral("写真ファイル日本語名"), text(r.fileJpnName)});
    if (!r.controlValue.empty())
        rows.emplace_back(QStringLiteral("施工管理値"), text(r.controlValue));
    if (!r.mediaNo.empty())
        rows.emplace_back(QStringLiteral("メディア番号"), text(r.mediaNo));
    return rows;
}

TTitlePanel* titlePanel(const QString& caption, const QString& icon) {
    auto* panel = new TTitlePanel(QStringLiteral("　　　") + caption);
    panel->setIcon(QIcon(icon));
    return panel;
}

QWidget* titled(const QString& caption, const QString& icon, QWidget* body) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titlePanel(caption, icon));
    layout->addWidget(body, 1);
    return box;
}

} // namespace

PhotoViewWindow::PhotoViewWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Veritan 写真ビューア"));
    setObjectName(QStringLiteral("frmPhotoView"));
    // These two threads are shared by full pictures, sharper requests, prefetches of neighbours
    // and drawing icons.
    m_decodePool.setMaxThreadCount(2);
    m_pictures.setMaxCost(kCacheKiB);
    buildLayout();
    buildActions();
    resize(1280, 840);
    m_formControl = new TFormControl(this, QString::fromLatin1(kSection));
    m_formControl->SetMinClientSize(560, 400);
}

// Queued tasks are dropped and running ones are waited for before the members go, because every
// task captures this.
PhotoViewWindow::~PhotoViewWindow() {
    m_decodePool.clear();
    m_decodePool.waitForDone();
}

void PhotoViewWindow::buildLayout() {
    m_canvas = new PhotoCanvas;
    connect(m_canvas, &PhotoCanvas::viewChanged, this, &PhotoViewWindow::updateStatus);
    // A sharper request is capped at 8192 a side and skipped when one at least as large in both
    // dimensions was already asked for. After 4000×3000, a request for 3500×2800 is skipped, while
    // 5000×2000 is sent because its width is larger. The record resets when the row or the drawing
    // changes.
    connect(m_canvas, &PhotoCanvas::sharperPictureWanted, this, [this](QSize size) {
        const std::optional<std::filesystem::path> file = shownFile();
        if (!file)
            return;
        size = size.boundedTo(QSize(kMaxPictureSide, kMaxPictureSide));
        if (m_requestedSharper.isValid() && m_requestedSharper.width() >= size.width() &&
            m_requestedSharper.height() >= size.height())
            return;
        m_requestedSharper = size;
        // requestPicture takes a new ticket, so a display-size decode still running is only
        // cached, not shown.
        requestPicture(*file, size);
    });

    m_info = new QTableWidget(0, 2);
    m_info->setHorizontalHeaderLabels({QStringLiteral("項目"), QStringLiteral("内容")});
    m_info->verticalHeader()->hide();
    m_info->horizontalHeader()->setStretchLastSection(true);
    m_info->horizontalHeader()->setHighlightSections(false);
    m_info->setColumnWidth(0, 118);
    m_info->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_info->setSelectionMode(QAbstractItemView::SingleSelection);
    m_info->setWordWrap(true);
    m_info->setFocusPolicy(Qt::ClickFocus);
    m_info->setAlternatingRowColors(true);

    m_drawings = new QListWidget;
    m_drawings->setIconSize(kDrawingIcon);
    m_drawings->setFocusPolicy(Qt::ClickFocus);
    m_drawings->setWordWrap(true);
    m_drawings->setSpacing(2);
    connect(m_drawings, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showDrawing(m_drawings->row(item)); });
    // Activation opens a drawing that cannot be pictured here in the desktop's program. A drawing
    // whose file is missing goes to showDrawing, which shows the not-found message.
    connect(m_drawings, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const PhotoRecord* r = m_model->record(m_current);
        const int i = m_drawings->row(item);
        if (!r || i < 0 || i >= static_cast<int>(r->drawings.size()))
            return;
        const PhotoDrawing& d = r->drawings[static_cast<size_t>(i)];
        // A drawing that cannot be pictured here (a PDF, a CAD file) opens in its own program.
        if (d.path && !canPicture(*d.path))
            QDesktopServices::openUrl(QUrl::fromLocalFile(keyOf(*d.path)));
        else
            showDrawing(i);
    });
    m_drawingsEmpty = new QLabel(QStringLiteral("参考図はありません。"));
    m_drawingsEmpty->setAlignment(Qt::AlignCenter);
    m_drawingsEmpty->setStyleSheet(QStringLiteral("color: #808080; background: white;"));
    auto* drawingBody = new QWidget;
    auto* drawingLayout = new QVBoxLayout(drawingBody);
    drawingLayout->setContentsMargins(0, 0, 0, 0);
    drawingLayout->setSpacing(0);
    drawingLayout->addWidget(m_drawings, 1);
    // Both widgets are in the layout; showDrawings makes exactly one of them visible.
    drawingLayout->addWidget(m_drawingsEmpty, 1);

    m_sideSplit = new QSplitter(Qt::Vertical);
    m_sideSplit->addWidget(
        titled(QStringLiteral("管理情報"), QStringLiteral(":/veritan/info16.png"), m_info));
    m_sideSplit->addWidget(
        titled(QStringLiteral("参考図"), QStringLiteral(":/veritan/folder16.png"), drawingBody));
    m_sideSplit->setStretchFactor(0, 3);
    m_sideSplit->setStretchFactor(1, 1);
    m_sideSplit->setChildrenCollapsible(false);

    m_mainSplit = new QSplitter(Qt::Horizontal);
    m_mainSplit->addWidget(m_canvas);
    m_mainSplit->addWidget(m_sideSplit);
    m_mainSplit->setStretchFactor(0, 1);
    m_mainSplit->setStretchFactor(1, 0);
    m_mainSplit->setChildrenCollapsible(false);
    m_mainSplit->setSizes({900, 360});

    m_model = new PhotoListModel(this);
    m_delegate = new PhotoStripDelegate(this);
    m_strip = new QListView;
    m_strip->setModel(m_model);
    m_strip->setItemDelegate(m_delegate);
    m_strip->setViewMode(QListView::ListMode);
    m_strip->setFlow(QListView::LeftToRight);
    m_strip->setWrapping(false);
    m_strip->setUniformItemSizes(true);
    // One pass: cards of one size in one row lay out in a moment even by the ten thousand, and a card
    // chosen far along (the last one) has its place at once, so the strip can scroll to it.
    m_strip->setLayoutMode(QListView::SinglePass);
    m_strip->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setSelectionMode(QAbstractItemView::SingleSelection);
    m_strip->setMouseTracking(true);
    // The strip's height is fixed to one card plus the scroll bar, both frames and 6 px of slack.
    m_strip->setFixedHeight(PhotoStripDelegate::kCardHeight +
                            m_strip->horizontalScrollBar()->sizeHint().height() + 2 * m_strip->frameWidth() +
                            6);
    // The strip's current index is the single source of the current row; setCurrentRow goes
    // through it.
    connect(m_strip->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { currentFromView(current); });
    // Both scrolling and a change of range (a resize or a new album) recompute the rows on screen,
    // so their cards get requested.
    connect(m_strip->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &PhotoViewWindow::updateVisibleRows);
    connect(m_strip->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &PhotoViewWindow::updateVisibleRows);
    connect(m_model, &PhotoListModel::visiblePicturesDone, this, &PhotoViewWindow::checkFirstScreen);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_mainSplit, 1);
    layout->addWidget(titlePanel(QStringLiteral("写真一覧"), QStringLiteral(":/veritan/tb_photo.png")));
    layout->addWidget(m_strip);
    setCentralWidget(central);

    m_position = new QLabel;
    m_fileLabel = new QLabel;
    m_sizeLabel = new QLabel;
    m_zoomLabel = new QLabel;
    m_position->setMinimumWidth(90);
    m_zoomLabel->setMinimumWidth(90);
    statusBar()->addWidget(m_position);
    statusBar()->addWidget(m_fileLabel, 1);
    statusBar()->addPermanentWidget(m_sizeLabel);
    statusBar()->addPermanentWidget(m_zoomLabel);
}

void PhotoViewWindow::buildActions() {
    // Each action is added to the window itself with a window-wide context, so its keys work
    // wherever the focus is in the window.
    auto make = [this](const QString& textValue, ToolIcon icon, QList<QKeySequence> keys, auto slot) {
        auto* a = new QAction(toolIcon(icon), textValue, this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    m_previous = make(QStringLiteral("前の写真"), ToolIcon::Previous,
                      {Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Up, Qt::Key_Backspace}, [this] { previous(); });
    m_next = make(QStringLiteral("次の写真"), ToolIcon::Next,
                  {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Space}, [this] { next(); });
    m_first =
        make(QStringLiteral("最初の写真"), ToolIcon::First, {Qt::Key_Home}, [this] { setCurrentRow(0); });
    // With no rows this passes -1, which setCurrentRow ignores because it returns when the count
    // is zero.
    m_last = make(QStringLiteral("最後の写真"), ToolIcon::Last, {Qt::Key_End},
                  [this] { setCurrentRow(m_model->rowCount() - 1); });
    m_fit = make(QStringLiteral("全体表示"), ToolIcon::Fit, {Qt::Key_F, QKeySequence(Qt::CTRL | Qt::Key_0)},
                 [this] { m_canvas->fitToWindow(); });
    m_actual = make(QStringLiteral("実寸表示"), ToolIcon::Actual,
                    {Qt::Key_1, QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { m_canvas->setActualSize(); });
    m_zoomIn = make(QStringLiteral("拡大"), ToolIcon::ZoomIn,
                    {Qt::Key_Plus, Qt::Key_Equal, QKeySequence(QKeySequence::ZoomIn)},
                    [this] { m_canvas->zoomIn(); });
    m_zoomOut = make(QStringLiteral("縮小"), ToolIcon::ZoomOut,
                     {Qt::Key_Minus, QKeySequence(QKeySequence::ZoomOut)}, [this] { m_canvas->zoomOut(); });
    m_back =
        make(QStringLiteral("写真に戻る"), ToolIcon::Back, {Qt::Key_Escape}, [this] { showDrawing(-1); });
    // Back stays disabled until a drawing is shown.
    m_back->setEnabled(false);

    auto* close = new QAction(QStringLiteral("閉じる(&X)"), this);
    close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    connect(close, &QAction::triggered, this, &QWidget::close);

    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(close);
    QMenu* go = menuBar()->addMenu(QStringLiteral("移動(&G)"));
    go->addActions({m_previous, m_next, m_first, m_last});
    go->addSeparator();
    go->addAction(m_back);
    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->addActions({m_fit, m_actual, m_zoomIn, m_zoomOut});

    QToolBar* bar = addToolBar(QStringLiteral("操作"));
    bar->setObjectName(QStringLiteral("tbrMain"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addActions({m_first, m_previous, m_next, m_last});
    bar->addSeparator();
    bar->addActions({m_fit, m_actual, m_zoomIn, m_zoomOut});
    bar->addSeparator();
    bar->addAction(m_back);
}

void PhotoViewWindow::open(const std::filesystem::path& folder) {
    // A failure of readPhotoAlbum propagates to the caller, and the current album is kept.
    setAlbum(readPhotoAlbum(folder));
}

void PhotoViewWindow::setAlbum(PhotoAlbum album) {
    // The model holds a pointer into m_album, so it is detached before m_album is replaced and
    // attached again afterwards.
    m_model->setAlbum(nullptr);
    m_album = std::move(album);
    // Cached pictures are keyed by the old album's paths.
    m_pictures.clear();
    m_current = -1;
    m_drawing = -1;
    m_pictureShown = false;
    // Clearing this flag lets the new album emit firstScreenShown again.
    m_firstScreenSignalled = false;
    m_model->setAlbum(&m_album);
    setWindowTitle(QStringLiteral("Veritan 写真ビューア - ") + nativeFolder(m_album.folder));
    // With no records, the message counts as the shown picture, so the first screen can still
    // complete.
    if (m_album.records.empty()) {
        m_canvas->setMessage(QStringLiteral("写真がありません。"),
                             QStringLiteral("写真管理ファイルに写真情報が記録されていません。"));
        m_pictureShown = true;
        showInformation();
        showDrawings();
        updateStatus();
    } else {
        setCurrentRow(0);
    }
    // This is deferred to the event loop so that the strip has laid out the new rows before
    // indexAt is used.
    QTimer::singleShot(0, this, &PhotoViewWindow::updateVisibleRows);
}

void PhotoViewWindow::setCurrentRow(int row) {
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    // The row is clamped, so next on the last row and previous on the first stay put.
    row = std::clamp(row, 0, count - 1);
    const QModelIndex index = m_model->index(row);
    // A different index goes through setCurrentIndex and the currentChanged signal. If the strip
    // already has the index but m_current differs, as after setAlbum sets m_current to -1,
    // currentFromView is called directly.
    if (m_strip->currentIndex() != index) {
        m_strip->setCurrentIndex(index); // comes back through currentFromView
        m_strip->scrollTo(index);
    } else if (row != m_current) {
        currentFromView(index);
    }
}

void PhotoViewWindow::next() {
    setCurrentRow(m_current + 1);
}

void PhotoViewWindow::previous() {
    setCurrentRow(m_current - 1);
}

void PhotoViewWindow::currentFromView(const QModelIndex& index) {
    // A repeated current row is ignored, so the same picture is not requested twice.
    if (!index.isValid() || index.row() == m_current)
        return;
    m_current = index.row();
    m_drawing = -1;
    // clear drops only queued tasks. Decodes already running still return, and the ticket check
    // keeps them off the canvas.
    m_decodePool.clear(); // pictures of the photograph left behind are no longer wanted
    m_requestedSharper = {};
    m_strip->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    m_strip->scrollTo(index);
    showInformation();
    showDrawings();
    showCurrentPicture();
    // The navigation actions follow the row: at row 0 of 5, previous and first are disabled; at
    // row 4, next and last are.
    m_previous->setEnabled(m_current > 0);
    m_first->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < m_model->rowCount());
    m_last->setEnabled(m_current + 1 < m_model->rowCount());
    updateStatus();
    Q_EMIT currentChanged(m_current);
}

void PhotoViewWindow::showInformation() {
    const PhotoRecord* r = m_model->record(m_current);
    // clearContents deletes the old items before the new ones are set.
    m_info->clearContents();
    if (!r) {
        m_info->setRowCount(0);
        return;
    }
    const auto rows = informationOf(*r);
    m_info->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        auto* name = new QTableWidgetItem(rows[static_cast<size_t>(i)].first);
        name->setForeground(QColor(0x30, 0x4a, 0x6e));
        auto* value = new QTableWidgetItem(rows[static_cast<size_t>(i)].second);
        // Index 1 is the file name row in informationOf's order.
        if (i == 1 && !r->path) {
            value->setText(value->text() + QStringLiteral("（ファイルが見つかりません）"));
            value->setForeground(QColor(0xc0, 0x39, 0x2b));
        }
        value->setToolTip(value->text());
        m_info->setItem(i, 0, name);
        m_info->setItem(i, 1, value);
    }
    m_info->resizeRowsToContents();
}

void PhotoViewWindow::showDrawings() {
    m_drawings->clear();
    const PhotoRecord* r = m_model->record(m_current);
    const bool any = r && !r->drawings.empty();
    m_drawings->setVisible(any);
    m_drawingsEmpty->setVisible(!any);
    // The back action is disabled because currentFromView has already reset m_drawing to -1.
    m_back->setEnabled(false);
    if (!any)
        return;
    // The row is captured so that an icon finished after the current row changed is thrown away.
    const int row = m_current;
    for (size_t i = 0; i < r->drawings.size(); ++i) {
        const PhotoDrawing& d = r->drawings[i];
        QString label = d.title.empty() ? QStringLiteral("参考図") : text(d.title);
        if (!d.jpnName.empty())
            label += QStringLiteral("\n") + text(d.jpnName);
        label += QStringLiteral("\n") + text(d.fileName);
        if (!d.path)
            label += QStringLiteral("（ファイルが見つかりません）");
        else if (!canPicture(*d.path))
            label += QStringLiteral("（ダブルクリックで開く）");
        auto* item = new QListWidgetItem(label, m_drawings);
        item->setToolTip(label);
        if (!d.path)
            item->setForeground(QColor(0xc0, 0x39, 0x2b));
        if (d.path && canPicture(*d.path)) {
            const std::filesystem::path path = *d.path;
            const int index = static_cast<int>(i);
            // Each icon is decoded on the pool and posted back queued to the GUI thread. It is
            // applied only if the same row is still current and the item still exists.
            m_decodePool.start([this, path, row, index] {
                const QImage image = makeCardPicture(path, kDrawingIcon);
                QMetaObject::invokeMethod(
                    this,
                    [this, image, row, index] {
                        if (row == m_current && index < m_drawings->count() && !image.isNull())
                            m_drawings->item(index)->setIcon(QIcon(QPixmap::fromImage(image)));
                    },
                    Qt::QueuedConnection);
            });
        }
    }
}

void PhotoViewWindow::showDrawing(int index) {
    const PhotoRecord* r = m_model->record(m_current);
    // An index past the drawings is rejected, while any negative index means going back to the
    // photograph.
    if (!r || index >= static_cast<int>(r->drawings.size()))
        return;
    m_drawing = std::max(-1, index);
    m_requestedSharper = {};
    m_back->setEnabled(m_drawing >= 0);
    if (m_drawing < 0)
        m_drawings->clearSelection();
    else
        m_drawings->setCurrentRow(m_drawing);
    showCurrentPicture();
    updateStatus();
}

std::optional<std::filesystem::path> PhotoViewWindow::shownFile() const {
    const PhotoRecord* r = m_model->record(m_current);
    if (!r)
        return std::nullopt;
    // A drawing whose file is missing gives nullopt here, exactly like a photograph whose file is
    // missing.
    if (m_drawing >= 0 && m_drawing < static_cast<int>(r->drawings.size()))
        return r->drawings[static_cast<size_t>(m_drawing)].path;
    return r->path;
}

QSize PhotoViewWindow::displayBox() const {
    // The box is in device pixels and at least 640×480: a 300×200 canvas at ratio 2 gives 600×400,
    // which becomes 640×480.
    const double dpr = devicePixelRatioF();
    return QSize(static_cast<int>(m_canvas->width() * dpr), static_cast<int>(m_canvas->height() * dpr))
        .expandedTo(QSize(640, 480));
}

void PhotoViewWindow::showCurrentPicture() {
    const PhotoRecord* r = m_model->record(m_current);
    if (!r)
        return;
    QString banner;
    std::string name = r->fileName;
    if (m_drawing >= 0) {
        const PhotoDrawing& d = r->drawings[static_cast<size_t>(m_drawing)];
        banner = QStringLiteral("参考図: ") + (d.title.empty() ? text(d.fileName) : text(d.title)) +
                 QStringLiteral("（") + text(d.fileName) + QStringLiteral("）　Esc キーで写真に戻ります");
        name = d.fileName;
    }
    m_canvas->setBanner(banner);
    // This stays false until something is actually on the canvas; firstScreenReady waits on it.
    m_pictureShown = false;
    const std::optional<std::filesystem::path> file = shownFile();
    if (!file) {
        // Raising the ticket and clearing the key make any decode still running for this view
        // arrive unwanted.
        ++m_ticket;
        m_wantedKey.clear();
        m_canvas->setMessage(QStringLiteral("ファイルが見つかりません。"),
                             text(name.empty() ? std::string("（ファイル名の記録がありません）") : name) +
                                 QStringLiteral("\n") + nativeFolder(m_album.folder));
        m_pictureShown = true;
        Q_EMIT pictureShown();
        checkFirstScreen();
        return;
    }
    if (!canPicture(*file)) {
        ++m_ticket;
        m_wantedKey.clear();
        m_canvas->setMessage(QStringLiteral("このファイルはここでは表示できません。"),
                             text(name) + QStringLiteral("\n参考図の一覧でダブルクリックすると開きます。"));
        m_pictureShown = true;
        Q_EMIT pictureShown();
        return;
    }
    const QString key = keyOf(*file);
    // A cached picture is shown at once. The ticket is raised so that a pending decode cannot
    // replace it, and the neighbours are fetched ahead.
    if (const CachedPicture* cached = m_pictures.object(key)) {
        ++m_ticket;
        m_wantedKey = key;
        m_canvas->setPicture(cached->pixmap, cached->source, cached->full);
        m_pictureShown = true;
        Q_EMIT pictureShown();
        checkFirstScreen();
        prefetchNeighbours();
        return;
    }
    // While a photograph decodes, its card picture stands in if it is cached; drawings get the
    // loading message.
    if (m_drawing < 0) {
        const QPixmap card = m_model->picture(m_current);
        if (!card.isNull())
            m_canvas->setStandIn(card);
        else
            m_canvas->setMessage(QStringLiteral("読み込み中…"));
    } else {
        m_canvas->setMessage(QStringLiteral("読み込み中…"));
    }
    requestPicture(*file, displayBox());
}

void PhotoViewWindow::requestPicture(const std::filesystem::path& path, QSize box) {
    // Every request takes a new ticket; only the latest one for the wanted key can reach the
    // canvas.
    const quint64 ticket = ++m_ticket;
    const QString key = keyOf(path);
    m_wantedKey = key;
    m_decodePool.start([this, path, box, ticket, key] {
        const DisplayPicture picture = decodeDisplayPicture(path, box);
        QMetaObject::invokeMethod(
            this,
            [this, ticket, key, picture] {
                pictureDecoded(ticket, key, picture.image, picture.sourceSize, picture.full, picture.error);
            },
            Qt::QueuedConnection);
    });
}

void PhotoViewWindow::pictureDecoded(quint64 ticket, const QString& key, const QImage& image, QSize source,
                                     bool full, const QString& error) {
    // Ticket 0 marks a prefetch. It counts as wanted for the key test but returns after caching,
    // so prefetches only fill the cache.
    const bool wanted = key == m_wantedKey && (ticket == m_ticket || ticket == 0);
    if (!image.isNull()) {
        const CachedPicture* old = m_pictures.object(key);
        // An entry is replaced only by a wider image, so a display-size prefetch never overwrites
        // a sharper picture. The cost is the size in KiB, at least 1.
        if (!old || old->pixmap.width() < image.width()) {
            auto* entry = new CachedPicture{QPixmap::fromImage(image), source, full};
            m_pictures.insert(key, entry, std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        }
    }
    if (!wanted || ticket == 0)
        return;
    if (image.isNull()) {
        m_canvas->setMessage(QStringLiteral("この写真は表示できません。"), error);
    } else {
        const CachedPicture* entry = m_pictures.object(key);
        // This passes to the canvas whether it already shows a picture with the same source size.
        const bool sameFile = m_canvas->hasPicture() && m_canvas->sourceSize() == source;
        // QCache refuses an entry whose cost exceeds its maximum, so without an entry the decoded
        // image is used directly.
        m_canvas->setPicture(entry ? entry->pixmap : QPixmap::fromImage(image), source, full, sameFile);
    }
    m_pictureShown = true;
    updateStatus();
    Q_EMIT pictureShown();
    checkFirstScreen();
    prefetchNeighbours();
}

void PhotoViewWindow::prefetchNeighbours() {
    // Neighbours are fetched ahead only while a photograph, not a drawing, is shown.
    if (m_drawing >= 0)
        return;
    for (int row : {m_current + 1, m_current - 1}) {
        const PhotoRecord* r = m_model->record(row);
        // Neighbours that are missing, cannot be pictured or are already cached are skipped.
        if (!r || !r->path || !canPicture(*r->path) || m_pictures.contains(keyOf(*r->path)))
            continue;
        const std::filesystem::path path = *r->path;
        const QSize box = displayBox();
        const QString key = keyOf(path);
        m_decodePool.start([this, path, box, key] {
            const DisplayPicture picture = decodeDisplayPicture(path, box);
            QMetaObject::invokeMethod(
                this,
                [this, key, picture] {
                    pictureDecoded(0, key, picture.image, picture.sourceSize, picture.full, picture.error);
                },
                Qt::QueuedConnection);
        });
    }
}

void PhotoViewWindow::updateVisibleRows() {
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    const QRect area = m_strip->viewport()->rect();
    // The strip is probed 4 px inside each edge at its vertical centre, to find the first and last
    // cards on screen.
    QModelIndex first = m_strip->indexAt(QPoint(area.left() + 4, area.center().y()));
    QModelIndex last = m_strip->indexAt(QPoint(area.right() - 4, area.center().y()));
    const int firstRow = first.isValid() ? first.row() : 0;
    int lastRow = last.isValid() ? last.row() : count - 1;
    // If there is no card at the right edge, the cards end before it. The number per screen is
    // then estimated: width 1000 gives 1000 / 148 + 1 = 7, and with 3 rows the last row becomes
    // min(2, 0 + 7) = 2.
    if (!last.isValid()) {
        // The strip is wider than its cards: all of them from the first on are shown.
        const int perScreen = area.width() / PhotoStripDelegate::kCardWidth + 1;
        lastRow = std::min(count - 1, firstRow + perScreen);
    }
    m_model->setVisibleRows(firstRow, lastRow);
}

void PhotoViewWindow::updateStatus() {
    const int count = m_model->rowCount();
    // The position is shown 1-based, for example "3 / 120".
    m_position->setText(count == 0 ? QStringLiteral("0 / 0")
                                   : QStringLiteral("%1 / %2").arg(m_current + 1).arg(count));
    const PhotoRecord* r = m_model->record(m_current);
    QString file;
    if (r) {
        file = m_drawing >= 0
                   ? QStringLiteral("参考図 ") + text(r->drawings[static_cast<size_t>(m_drawing)].fileName)
                   : text(r->fileName);
    }
    m_fileLabel->setText(file);
    const QSize source = m_canvas->hasPicture() ? m_canvas->sourceSize() : QSize();
    m_sizeLabel->setText(
        source.isEmpty() ? QString() : QStringLiteral("%1 × %2").arg(source.width()).arg(source.height()));
    m_zoomLabel->setText(
        m_canvas->hasPicture() ? QStringLiteral("倍率 %1%").arg(qRound(m_canvas->scale() * 100)) : QString());
    const bool picture = m_canvas->hasPicture();
    m_fit->setEnabled(picture);
    m_actual->setEnabled(picture);
    m_zoomIn->setEnabled(picture);
    m_zoomOut->setEnabled(picture);
}

bool PhotoViewWindow::firstScreenReady() const {
    return m_pictureShown && m_model->visibleWaiting() == 0;
}

void PhotoViewWindow::checkFirstScreen() {
    // The signal fires at most once per album, and only while the window is visible.
    if (m_firstScreenSignalled || !isVisible() || !firstScreenReady())
        return;
    m_firstScreenSignalled = true;
    Q_EMIT firstScreenShown();
}

// The shown value is found by the caption of its item; the first matching row wins, and an unknown
// item gives an empty string.
QString PhotoViewWindow::infoValue(const QString& item) const {
    for (int row = 0; row < m_info->rowCount(); ++row)
        if (m_info->item(row, 0) && m_info->item(row, 0)->text() == item)
            return m_info->item(row, 1) ? m_info->item(row, 1)->text() : QString();
    return {};
}

void PhotoViewWindow::restoreLayout() {
    auto store = CreateExtRegistry(kSection);
    // An information height of 0 means none was stored, and the side splitter keeps its own split.
    const int side = store->ReadInteger("SIDE_WIDTH", 360);
    const int info = store->ReadInteger("INFO_HEIGHT", 0);
    // Applied once the window is laid out: the splitters' own extents, not the window's, are what
    // the stored sizes were taken from (using the window's height made the split creep at every start).
    auto extent = [](const QSplitter* split) {
        int sum = 0;
        for (int size : split->sizes())
            sum += size;
        return sum;
    };
    // The total is at least 800. With a total of 1260 and side 360 the panes become 900/360; a
    // stored side of 100 is raised to 180.
    const int total = std::max(extent(m_mainSplit), 800);
    m_mainSplit->setSizes({std::max(200, total - side), std::max(180, side)});
    const int sideTotal = extent(m_sideSplit);
    if (info > 0 && sideTotal > 0)
        m_sideSplit->setSizes({std::min(info, std::max(0, sideTotal - 80)), std::max(80, sideTotal - info)});
}

void PhotoViewWindow::saveLayout() {
    auto store = CreateExtRegistry(kSection);
    const QList<int> main = m_mainSplit->sizes();
    // Sizes are written only when each splitter has its two panes.
    if (main.size() == 2)
        store->WriteInteger("SIDE_WIDTH", main[1]);
    const QList<int> side = m_sideSplit->sizes();
    if (side.size() == 2)
        store->WriteInteger("INFO_HEIGHT", side[0]);
}

void PhotoViewWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The layout is restored once, on the first show the program caused, and deferred until the
    // splitters have their sizes.
    if (!m_layoutRestored && !event->spontaneous()) {
        m_layoutRestored = true;
        QTimer::singleShot(0, this, [this] { restoreLayout(); });
    }
    // On every show the rows on screen are recomputed, the current picture is started if it was
    // never requested, and the first screen is checked.
    QTimer::singleShot(0, this, [this] {
        updateVisibleRows();
        if (m_current >= 0 && !m_pictureShown && m_wantedKey.isEmpty())
            showCurrentPicture();
        checkFirstScreen();
    });
}

void PhotoViewWindow::closeEvent(QCloseEvent* event) {
    // The layout is saved first, then queued decodes are dropped before the window closes.
    saveLayout();
    m_decodePool.clear();
    QMainWindow::closeEvent(event);
}

} // namespace veritan::photoview
