/*
 * Shows the selected file on one page of a stacked widget: a message, a PDF viewer, a picture
 * canvas, a drawing canvas, plain text, or an info page. The page is chosen in setFile through
 * previewKindOf. PDF loading, drawing parsing and text reading run on global thread-pool workers,
 * each capturing the current value of the shared m_loadCurrent counter. setFile and the destructor
 * bump that counter, so results for an earlier file are ignored when they reach the GUI thread.
 * Pictures go through TPictureDecoder and its own generations. A load that completes for the
 * current file calls settle(), which sets m_settled and emits settledChanged.
 */
#include "preview/PreviewPane.h"

#include "base/FileUtil.h"
#include "model/ChangeEvents.h"
#include "model/EntityTree.h"
#include "preview/Canvases.h"
#include "preview/PdfPageView.h"
#include "preview/PictureDecoder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfSearchModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace veritan::preview {

namespace {

const QString kHint = QStringLiteral("ファイルを選択すると、ここに内容が表示されます。");
const QString kMissing = QStringLiteral("ファイルが見つかりません。\nファイルのあるメディアを挿入してください。");

// Below 1024 bytes it shows the exact count alone. Otherwise it shows a one-decimal size in
// 1024-based units followed by the exact count; for example, 1536 bytes shows as 1.5 kilobytes
// plus "1,536".
QString sizeText(qint64 bytes) {
    const QLocale locale(QLocale::Japanese, QLocale::Japan);
    if (bytes < 1024)
        return locale.toString(bytes) + QStringLiteral(" バイト");
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat) + QStringLiteral(" (") +
           locale.toString(bytes) + QStringLiteral(" バイト)");
}

QToolButton* toolButton(QToolBar* bar, const QString& text, const QString& tip) {
    auto* b = new QToolButton(bar);
    b->setText(text);
    b->setToolTip(tip);
    // No focus, so clicking a toolbar button does not take keyboard focus away from wherever the
    // user was arrowing.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

QToolBar* makeBar(QWidget* parent) {
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 16));
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

// Empty entries are skipped. If every entry is empty, the result is an empty string, which the
// info lines show as a dash.
QString joined(const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& s : items)
        if (!s.empty())
            list << QString::fromStdString(s);
    return list.join(QStringLiteral("、"));
}

} // namespace

TPreviewPane::TPreviewPane(QWidget* parent)
    : QWidget(parent), m_loadCurrent(std::make_shared<std::atomic<quint64>>(0)) {
    setObjectName(QStringLiteral("pnlPreview"));
    // F1 anywhere in the pane shows its help page.
    setProperty("helpContext", kHelpContext);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(6, 2, 2, 2);
    m_title = new QLabel(QStringLiteral("プレビュー"), header);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_title->setMinimumWidth(40);
    m_open = new QPushButton(QStringLiteral("開く(&O)"), header);
    m_open->setFocusPolicy(Qt::NoFocus);
    m_open->setEnabled(false);
    headerLayout->addWidget(m_title, 1);
    headerLayout->addWidget(m_open);
    layout->addWidget(header);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!m_path.isEmpty())
            Q_EMIT openRequested(m_path);
    });

    // The message label is added first, so the stack shows the hint until a file is chosen. The
    // build functions add the other pages in order.
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    m_message = new QLabel(kHint, m_stack);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMargin(12);
    m_stack->addWidget(m_message);
    m_pdfPage = buildPdfPage();
    m_picturePage = buildPicturePage();
    m_drawingPage = buildDrawingPage();
    m_text = new QPlainTextEdit(m_stack);
    m_text->setReadOnly(true);
    m_text->setFocusPolicy(Qt::ClickFocus);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_stack->addWidget(m_text);
    m_infoPage = buildInfoPage();
}

// Makes every load still in flight find its generation outdated.
TPreviewPane::~TPreviewPane() {
    ++*m_loadCurrent;
}

QWidget* TPreviewPane::buildPdfPage() {
    auto* page = new QWidget(m_stack);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = makeBar(page);
    // This first document has the pane as parent and serves until a load replaces it in pdfLoaded.
    // The search and bookmark models are created already attached to it.
    m_pdf = new QPdfDocument(this);
    m_pdfSearch = new QPdfSearchModel(this);
    m_pdfSearch->setDocument(m_pdf);
    m_bookmarks = new QPdfBookmarkModel(this);
    m_bookmarks->setDocument(m_pdf);

    m_outlineButton = toolButton(bar, QStringLiteral("しおり"), QStringLiteral("しおりを表示します"));
    m_outlineButton->setCheckable(true);
    bar->addSeparator();
    QToolButton* fitWidth = toolButton(bar, QStringLiteral("幅"), QStringLiteral("幅に合わせる"));
    QToolButton* fitPage = toolButton(bar, QStringLiteral("全体"), QStringLiteral("ページ全体を表示"));
    QToolButton* zoomOut = toolButton(bar, QStringLiteral("－"), QStringLiteral("縮小 (Ctrl+ホイール)"));
    QToolButton* zoomIn = toolButton(bar, QStringLiteral("＋"), QStringLiteral("拡大 (Ctrl+ホイール)"));
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setMinimumWidth(44);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_zoomLabel);
    bar->addSeparator();
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setFocusPolicy(Qt::ClickFocus);
    // Without keyboard tracking, valueChanged fires only when typing is committed, not for each
    // digit typed.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setRange(1, 1);
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(QStringLiteral(" / 0"), bar);
    bar->addWidget(m_pageCount);
    bar->addSeparator();
    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(QStringLiteral("文書内を検索"));
    m_search->setClearButtonEnabled(true);
    m_search->setFocusPolicy(Qt::ClickFocus);
    m_search->setMaximumWidth(180);
    bar->addWidget(m_search);
    QToolButton* prev = toolButton(bar, QStringLiteral("▲"), QStringLiteral("前を検索"));
    QToolButton* next = toolButton(bar, QStringLiteral("▼"), QStringLiteral("次を検索"));
    m_hits = new QLabel(bar);
    bar->addWidget(m_hits);
    v->addWidget(bar);

    auto* split = new QSplitter(Qt::Horizontal, page);
    m_outline = new QTreeView(split);
    m_outline->setModel(m_bookmarks);
    m_outline->setHeaderHidden(true);
    m_outline->setFocusPolicy(Qt::ClickFocus);
    m_outline->setVisible(false);
    m_pdfView = new TPdfPageView(split);
    m_pdfView->setDocument(m_pdf);
    m_pdfView->setSearchModel(m_pdfSearch);
    split->addWidget(m_outline);
    split->addWidget(m_pdfView);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 400});
    v->addWidget(split, 1);
    m_stack->addWidget(page);

    connect(m_outlineButton, &QToolButton::toggled, m_outline, &QWidget::setVisible);
    connect(fitWidth, &QToolButton::clicked, this,
            [this] { m_pdfView->setZoomMode(TPdfPageView::ZoomMode::FitWidth); });
    connect(fitPage, &QToolButton::clicked, this,
            [this] { m_pdfView->setZoomMode(TPdfPageView::ZoomMode::FitPage); });
    // Each click multiplies or divides the zoom by 1.25, so one zoom in followed by one zoom out
    // returns to the same factor.
    connect(zoomIn, &QToolButton::clicked, this, [this] { m_pdfView->setZoomFactor(m_pdfView->zoomFactor() * 1.25); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { m_pdfView->setZoomFactor(m_pdfView->zoomFactor() / 1.25); });
    connect(m_pdfView, &TPdfPageView::zoomChanged, this,
            [this](double f) { m_zoomLabel->setText(QString::number(qRound(f * 100)) + QLatin1Char('%')); });
    connect(m_pdfView, &TPdfPageView::currentPageChanged, this, &TPreviewPane::updatePdfPage);
    // The spin box is 1-based and the view 0-based. The comparison avoids re-navigating to the
    // page the view already shows.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int n) {
        if (n - 1 != m_pdfView->currentPage())
            m_pdfView->goToPage(n - 1);
    });
    connect(m_outline, &QTreeView::activated, this, [this](const QModelIndex& index) {
        const int page = index.data(int(QPdfBookmarkModel::Role::Page)).toInt();
        const QPointF location = index.data(int(QPdfBookmarkModel::Role::Location)).toPointF();
        m_pdfView->goToPage(page, location);
    });
    // Forwarding clicks to activated makes a single click on a bookmark navigate, not only a
    // double click or Enter.
    connect(m_outline, &QTreeView::clicked, m_outline, &QTreeView::activated);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // Enter with new text starts a search; Enter with the same text steps to the next hit.
        if (m_pdfSearch->searchString() != m_search->text())
            runSearch();
        else
            stepHit(1);
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Clearing the field runs an empty search, which removes the hit count and highlight.
        if (text.isEmpty())
            runSearch();
    });
    connect(next, &QToolButton::clicked, this, [this] { stepHit(1); });
    connect(prev, &QToolButton::clicked, this, [this] { stepHit(-1); });
    // Hits come in while the search runs through the pages.
    connect(m_pdfSearch, &QAbstractItemModel::rowsInserted, this, [this] {
        const int n = m_pdfSearch->rowCount({});
        m_hits->setText(QStringLiteral(" %1 件").arg(n));
        // The first hit is jumped to as soon as results start arriving, and later batches only
        // update the count.
        if (m_hitIndex < 0 && n > 0)
            stepHit(1);
        m_pdfView->viewport()->update();
    });
    connect(m_pdfSearch, &QAbstractItemModel::modelReset, this, [this] {
        m_pdfView->viewport()->update();
    });
    return page;
}

QWidget* TPreviewPane::buildPicturePage() {
    auto* page = new QWidget(m_stack);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = makeBar(page);
    QToolButton* fit = toolButton(bar, QStringLiteral("全体"), QStringLiteral("全体を表示"));
    QToolButton* actual = toolButton(bar, QStringLiteral("等倍"), QStringLiteral("実際のサイズ"));
    QToolButton* zoomOut = toolButton(bar, QStringLiteral("－"), QStringLiteral("縮小 (Ctrl+ホイール)"));
    QToolButton* zoomIn = toolButton(bar, QStringLiteral("＋"), QStringLiteral("拡大 (Ctrl+ホイール)"));
    bar->addSeparator();
    m_tiffPage = new QSpinBox(bar);
    m_tiffPage->setFocusPolicy(Qt::ClickFocus);
    m_tiffPage->setKeyboardTracking(false);
    m_tiffPage->setRange(1, 1);
    m_tiffPages = new QLabel(bar);
    // Widgets inside a toolbar are shown and hidden through the QActions that addWidget returns.
    // They are kept as a property on the spin box so showPicture and pictureDecoded can find them.
    QAction* tiffPageAction = bar->addWidget(m_tiffPage);
    QAction* tiffPagesAction = bar->addWidget(m_tiffPages);
    tiffPageAction->setVisible(false);
    tiffPagesAction->setVisible(false);
    m_tiffPage->setProperty("actions", QVariant::fromValue(QList<QAction*>{tiffPageAction, tiffPagesAction}));
    m_pictureInfo = new QLabel(bar);
    bar->addWidget(m_pictureInfo);
    v->addWidget(bar);
    m_picture = new TPictureCanvas(page);
    v->addWidget(m_picture, 1);
    m_stack->addWidget(page);

    m_decoder = new TPictureDecoder(this);
    connect(m_decoder, &TPictureDecoder::decoded, this, &TPreviewPane::pictureDecoded);
    connect(fit, &QToolButton::clicked, m_picture, &TZoomView::fitToView);
    connect(actual, &QToolButton::clicked, m_picture, [this] { m_picture->setZoom(1); });
    connect(zoomIn, &QToolButton::clicked, m_picture, &TZoomView::zoomIn);
    connect(zoomOut, &QToolButton::clicked, m_picture, &TZoomView::zoomOut);
    // A zoom beyond what was decoded asks for a sharper decode once the zooming pauses.
    auto* sharpen = new QTimer(this);
    sharpen->setSingleShot(true);
    // Each zoomChanged restarts the single-shot timer, so the sharper decode is requested only
    // after 150 ms without zooming.
    sharpen->setInterval(150);
    connect(sharpen, &QTimer::timeout, this, &TPreviewPane::requestSharperPicture);
    connect(m_picture, &TZoomView::zoomChanged, sharpen, qOverload<>(&QTimer::start));
    connect(m_tiffPage, &QSpinBox::valueChanged, this, [this](int n) {
        // Ignores the value set by pictureDecoded for the page already requested, and ignores
        // changes while another kind of file is shown.
        if (m_kind != PreviewKind::Picture || n - 1 == m_pictureRequestPage)
            return;
        m_pictureRequestPage = n - 1;
        // The request box is the canvas size in physical pixels, so high-DPI screens get a sharp
        // decode.
        m_pictureRequestBox = m_picture->size() * devicePixelRatioF();
        m_settled = false;
        m_pictureGeneration = m_decoder->request(m_path, m_pictureRequestBox, m_pictureRequestPage);
    });
    return page;
}

QWidget* TPreviewPane::buildDrawingPage() {
    auto* page = new QWidget(m_stack);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = makeBar(page);
    QToolButton* fit = toolButton(bar, QStringLiteral("全体"), QStringLiteral("用紙全体を表示"));
    QToolButton* zoomOut = toolButton(bar, QStringLiteral("－"), QStringLiteral("縮小 (Ctrl+ホイール)"));
    QToolButton* zoomIn = toolButton(bar, QStringLiteral("＋"), QStringLiteral("拡大 (Ctrl+ホイール)"));
    bar->addSeparator();
    m_drawingInfo = new QLabel(bar);
    bar->addWidget(m_drawingInfo);
    v->addWidget(bar);
    auto* split = new QSplitter(Qt::Horizontal, page);
    m_drawing = new TDrawingCanvas(split);
    m_layers = new QListWidget(split);
    m_layers->setFocusPolicy(Qt::ClickFocus);
    m_layers->setToolTip(QStringLiteral("チェックを外したレイヤは表示されません"));
    split->addWidget(m_drawing);
    split->addWidget(m_layers);
    split->setStretchFactor(0, 1);
    split->setSizes({400, 120});
    v->addWidget(split, 1);
    m_stack->addWidget(page);

    connect(fit, &QToolButton::clicked, m_drawing, &TZoomView::fitToView);
    connect(zoomIn, &QToolButton::clicked, m_drawing, &TZoomView::zoomIn);
    connect(zoomOut, &QToolButton::clicked, m_drawing, &TZoomView::zoomOut);
    // The list row is used as the layer index, which holds because showDrawing fills the list in
    // the drawing's layer order.
    connect(m_layers, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_drawing->setLayerShown(m_layers->row(item), item->checkState() == Qt::Checked);
    });
    return page;
}

QWidget* TPreviewPane::buildInfoPage() {
    auto* page = new QWidget(m_stack);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 16);
    m_infoIcon = new QLabel(page);
    m_infoIcon->setAlignment(Qt::AlignCenter);
    m_infoText = new QLabel(page);
    m_infoText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_infoText->setWordWrap(true);
    m_infoText->setTextFormat(Qt::PlainText);
    m_infoText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* open = new QPushButton(QStringLiteral("このファイルを開く"), page);
    open->setFocusPolicy(Qt::NoFocus);
    // Forwards to the header button, so both buttons go through the same non-empty-path check
    // before emitting openRequested.
    connect(open, &QPushButton::clicked, m_open, &QPushButton::click);
    v->addStretch(1);
    v->addWidget(m_infoIcon);
    v->addWidget(m_infoText);
    v->addWidget(open, 0, Qt::AlignHCenter);
    v->addStretch(2);
    m_stack->addWidget(page);
    return page;
}

QString TPreviewPane::message() const {
    // Returns empty unless the message page is the one on display.
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

void TPreviewPane::showMessage(const QString& text) {
    m_message->setText(text);
    m_stack->setCurrentWidget(m_message);
}

void TPreviewPane::settle() {
    m_settled = true;
    Q_EMIT settledChanged();
}

void TPreviewPane::setFile(const QString& path) {
    // Choosing the same file again does nothing, but an empty path is always processed, so the
    // pane can be reset repeatedly.
    if (path == m_path && !path.isEmpty())
        return;
    // Whatever was on its way for the previous file is no longer wanted.
    ++*m_loadCurrent;
    m_decoder->cancel();
    // Request generations start at 1, so 0 makes pictureDecoded ignore any result still on its
    // way.
    m_pictureGeneration = 0;
    // Closes the current document and clears its search before the new file is chosen; a Null
    // status means nothing is loaded.
    if (m_pdf->status() != QPdfDocument::Status::Null) {
        m_pdfSearch->setSearchString({});
        m_pdf->close();
    }
    m_path = path;
    m_settled = false;
    m_open->setEnabled(!path.isEmpty());
    const QFileInfo info(path);
    m_title->setText(path.isEmpty() ? QStringLiteral("プレビュー") : info.fileName());
    m_title->setToolTip(QDir::toNativeSeparators(path));
    if (path.isEmpty()) {
        m_kind = PreviewKind::Other;
        showMessage(kHint);
        settle();
        return;
    }
    // isFile is false both for a missing path and for a directory, and both get the missing-media
    // message.
    if (!info.isFile()) {
        m_kind = PreviewKind::Other;
        showMessage(kMissing);
        settle();
        return;
    }
    m_kind = previewKindOf(path);
    switch (m_kind) {
    case PreviewKind::Pdf: showPdf(); break;
    case PreviewKind::Picture: showPicture(); break;
    case PreviewKind::Drawing: showDrawing(); break;
    case PreviewKind::Exchange: showExchange(); break;
    case PreviewKind::Text: showText(); break;
    case PreviewKind::Other: showOther(); break;
    }
}

// ---- PDF -----------------------------------------------------------------------------------------

void TPreviewPane::showPdf() {
    // Resets the hit state and search field before loading, so the new document starts with no
    // highlights.
    m_hitIndex = -1;
    m_hits->clear();
    m_search->clear();
    // Loading reads the whole page tree, which in a hostile file can be millions of pages: it runs on
    // a worker, and the document moves to the window's thread when it is ready.
    const quint64 generation = *m_loadCurrent;
    QPointer<TPreviewPane> self(this);
    auto current = m_loadCurrent;
    const QString path = m_path;
    QThread* gui = thread();
    // Most documents load at once; only a slow one says that it is coming.
    QTimer::singleShot(250, this, [this, generation] {
        if (*m_loadCurrent == generation && !m_settled && m_kind == PreviewKind::Pdf)
            showMessage(QStringLiteral("PDFを読み込んでいます..."));
    });
    QThreadPool::globalInstance()->start([self, current, generation, path, gui] {
        // A worker that starts after the file was changed skips the load altogether.
        if (current->load() != generation)
            return;
        // Created without a parent on the worker, because an object with a parent cannot be moved
        // to another thread.
        auto* loaded = new QPdfDocument(nullptr);
        const QPdfDocument::Error error = loaded->load(path);
        loaded->moveToThread(gui);
        // Whoever drops the last reference (the pane taking it, or a result nobody wants) frees it on
        // its own thread.
        std::shared_ptr<QPdfDocument> doc(loaded, [](QPdfDocument* d) { d->deleteLater(); });
        QMetaObject::invokeMethod(
            self.data(),
            [self, current, generation, doc, error] {
                // The document is passed only if this load is still current. Otherwise the
                // lambda's copy of the shared_ptr is the last reference, and its deleter disposes
                // of it on the GUI thread.
                if (self && current->load() == generation)
                    self->pdfLoaded(doc, static_cast<int>(error));
            },
            Qt::QueuedConnection);
    });
}

void TPreviewPane::pdfLoaded(const std::shared_ptr<QPdfDocument>& loaded, int loadError) {
    const auto error = static_cast<QPdfDocument::Error>(loadError);
    // A document that opens but has no pages is treated like a broken one.
    if (error != QPdfDocument::Error::None || loaded->pageCount() <= 0) {
        QString text;
        switch (error) {
        case QPdfDocument::Error::IncorrectPassword:
            text = QStringLiteral("このPDFはパスワードで保護されているため表示できません。\n"
                                  "「開く」で関連付けられたプログラムから開いてください。");
            break;
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            text = QStringLiteral("このPDFは対応していない方式で暗号化されているため表示できません。\n"
                                  "「開く」で関連付けられたプログラムから開いてください。");
            break;
        default:
            text = QStringLiteral("このPDFは壊れているか、PDFの形式ではないため表示できません。");
            break;
        }
        showMessage(text);
        settle();
        return;
    }
    // The pane takes the document over; the previous one goes.
    QPdfDocument* previous = m_pdf;
    m_pdf = loaded.get();
    // Assigning the holder releases the previous loaded document, whose deleter calls deleteLater.
    // This happens after the views are repointed in the next lines.
    m_pdfHolder = loaded;
    m_pdfSearch->setDocument(m_pdf);
    m_bookmarks->setDocument(m_pdf);
    m_pdfView->setDocument(m_pdf);
    // Only the initial document from buildPdfPage has the pane as parent; loaded ones are released
    // through m_pdfHolder instead.
    if (previous && previous->parent() == this)
        previous->deleteLater();
    m_pageBox->setRange(1, m_pdf->pageCount());
    m_pageCount->setText(QStringLiteral(" / %1").arg(m_pdf->pageCount()));
    m_pdfView->goToPage(0);
    // Syncs the page box with signals blocked, since goToPage may not emit currentPageChanged for
    // page 0.
    updatePdfPage(0);
    const bool hasOutline = m_bookmarks->rowCount({}) > 0;
    m_outlineButton->setEnabled(hasOutline);
    // The outline starts open whenever the document has bookmarks; otherwise its button is
    // disabled.
    m_outlineButton->setChecked(hasOutline);
    m_outline->setVisible(hasOutline);
    m_outline->expandToDepth(0);
    m_zoomLabel->setText(QString::number(qRound(m_pdfView->zoomFactor() * 100)) + QLatin1Char('%'));
    m_stack->setCurrentWidget(m_pdfPage);
    settle();
}

void TPreviewPane::updatePdfPage(int page) {
    if (page < 0)
        return;
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(page + 1);
}

void TPreviewPane::runSearch() {
    m_hitIndex = -1;
    m_hits->clear();
    // Removes the current hit's highlight before the model starts producing new results.
    m_pdfView->showHit(-1, {});
    m_pdfSearch->setSearchString(m_search->text());
    if (!m_search->text().isEmpty())
        m_hits->setText(QStringLiteral(" 0 件"));
}

void TPreviewPane::stepHit(int delta) {
    const int n = m_pdfSearch->rowCount({});
    if (n <= 0)
        return;
    // The first step always lands on hit 0, whatever the direction. After that it wraps around;
    // for example, with 5 hits, stepping back from 0 gives (0 − 1 + 5) % 5 = 4.
    m_hitIndex = m_hitIndex < 0 ? 0 : (m_hitIndex + delta + n) % n;
    const QPdfLink hit = m_pdfSearch->resultAtIndex(m_hitIndex);
    m_hits->setText(QStringLiteral(" %1 / %2 件").arg(m_hitIndex + 1).arg(n));
    m_pdfView->showHit(hit.page(), hit.rectangles());
}

// ---- pictures ------------------------------------------------------------------------------------

void TPreviewPane::showPicture() {
    m_pictureRequestPage = 0;
    m_pictureInfo->clear();
    // TIFF page controls stay hidden until a decoded result reports more than one page.
    const QList<QAction*> tiffActions = m_tiffPage->property("actions").value<QList<QAction*>>();
    for (QAction* a : tiffActions)
        a->setVisible(false);
    {
        // Blocked so that resetting the range does not fire valueChanged and trigger a second
        // request.
        const QSignalBlocker block(m_tiffPage);
        m_tiffPage->setRange(1, 1);
    }
    // The previous picture stays until the new one arrives, so arrowing through photographs never
    // flashes an empty pane.
    if (m_stack->currentWidget() != m_picturePage) {
        m_picture->clearPicture();
        m_stack->setCurrentWidget(m_picturePage);
    }
    QSize box = m_picture->size();
    // Before the canvas is laid out, its size can be tiny or zero, so a default 1024×768 box is
    // used instead.
    if (box.width() < 64 || box.height() < 64)
        box = QSize(1024, 768);
    m_pictureRequestBox = box * devicePixelRatioF();
    m_pictureGeneration = m_decoder->request(m_path, m_pictureRequestBox, 0);
}

void TPreviewPane::pictureDecoded(quint64 generation, const DecodedPicture& picture) {
    // Results for outdated requests are ignored, including any that were already queued before
    // setFile set the generation to 0.
    if (generation != m_pictureGeneration)
        return;
    // On failure the previous picture is cleared, so it cannot reappear when the picture page is
    // shown again.
    if (picture.image.isNull()) {
        m_picture->clearPicture();
        showMessage(picture.error);
        settle();
        return;
    }
    m_stack->setCurrentWidget(m_picturePage);
    m_picture->setPicture(picture.image, picture.sourceSize);
    m_pictureInfo->setText(QStringLiteral(" %1 × %2").arg(picture.sourceSize.width()).arg(picture.sourceSize.height()));
    const QList<QAction*> tiffActions = m_tiffPage->property("actions").value<QList<QAction*>>();
    for (QAction* a : tiffActions)
        a->setVisible(picture.pageCount > 1);
    {
        const QSignalBlocker block(m_tiffPage);
        m_tiffPage->setRange(1, std::max(1, picture.pageCount));
        // Blocked so that matching the control to the decoded page does not trigger another
        // request.
        m_tiffPage->setValue(picture.page + 1);
    }
    m_tiffPages->setText(QStringLiteral(" / %1 ページ").arg(picture.pageCount));
    settle();
}

void TPreviewPane::requestSharperPicture() {
    if (m_kind != PreviewKind::Picture || m_picture->image().isNull())
        return;
    const QSize shown = m_picture->shownSize() * devicePixelRatioF();
    const QSize decoded = m_picture->image().size();
    // Allows up to 20% upscaling before asking for more detail; for example, an 800-pixel-wide
    // decode accepts a shown width of up to 960.
    if (shown.width() <= decoded.width() * 1.2 && shown.height() <= decoded.height() * 1.2)
        return;
    // Once the decoded width reaches the source width, a larger decode would add no detail.
    if (decoded.width() >= m_picture->sourceSize().width())
        return; // already every pixel there is
    // Never more than a large screen's worth beyond the source's own size.
    const QSize box = shown.boundedTo(QSize(8192, 8192));
    m_pictureRequestBox = box;
    // Keeps the current TIFF page, so sharpening does not jump back to the first page.
    m_pictureGeneration = m_decoder->request(m_path, box, m_pictureRequestPage);
}

// ---- drawings ------------------------------------------------------------------------------------

void TPreviewPane::showDrawing() {
    const quint64 generation = *m_loadCurrent;
    QPointer<TPreviewPane> self(this);
    auto current = m_loadCurrent;
    const QString path = m_path;
    showMessage(QStringLiteral("図面を読み込んでいます..."));
    QThreadPool::globalInstance()->start([self, current, generation, path] {
        // Held by shared_ptr so that the GUI lambda can take the result without copying the parsed
        // drawing.
        auto result = std::make_shared<sxf::ReadResult>();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result->message = "ファイルを読み込めません。";
        } else if (file.size() > kMaxDrawingBytes) {
            result->message = "図面ファイルが大きすぎるため表示できません。";
        } else {
            const QByteArray bytes = file.readAll();
            // Skips the parse if the pane has already moved on while the file was being read.
            if (current->load() == generation)
                *result = sxf::readDrawing(std::string_view(bytes.constData(), size_t(bytes.size())));
        }
        // Outdated results are not posted at all; in that case the pane never settles for this
        // file, which is no longer shown.
        if (current->load() != generation)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, current, generation, result] {
                if (!self || current->load() != generation)
                    return;
                TPreviewPane& pane = *self;
                if (!result->ok) {
                    pane.showMessage(QString::fromStdString(result->message));
                    pane.settle();
                    return;
                }
                auto drawing = std::make_shared<const sxf::Drawing>(std::move(result->drawing));
                // A drawing that is not in feature mode and has no shapes gets only a message
                // here.
                if (!drawing->header.featureMode() && drawing->shapes.empty()) {
                    pane.showMessage(QStringLiteral("この図面は属性付き形式（AP202）のため、ヘッダの情報のみ表示します。"));
                    pane.settle();
                    return;
                }
                pane.m_drawing->setDrawing(drawing);
                // Blocked while the list is refilled, so adding checked items does not call
                // setLayerShown once per layer.
                const QSignalBlocker block(pane.m_layers);
                pane.m_layers->clear();
                for (const sxf::Layer& layer : drawing->layers) {
                    auto* item = new QListWidgetItem(QString::fromStdString(layer.name), pane.m_layers);
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                    item->setCheckState(layer.shown ? Qt::Checked : Qt::Unchecked);
                }
                QString info = QString::fromStdString(drawing->sheet.name);
                info += QStringLiteral("  %1×%2 mm").arg(drawing->sheet.width).arg(drawing->sheet.height);
                // The info line reports elements that could not be shown, and whether the element
                // count was cut short.
                if (drawing->skipped > 0)
                    info += QStringLiteral("  （表示できない要素 %1 件）").arg(drawing->skipped);
                if (drawing->truncated)
                    info += QStringLiteral("  （要素が多すぎるため一部のみ表示）");
                pane.m_drawingInfo->setText(info);
                pane.m_stack->setCurrentWidget(pane.m_drawingPage);
                pane.settle();
            },
            Qt::QueuedConnection);
    });
}

void TPreviewPane::showExchange() {
    QFile file(m_path);
    QByteArray head;
    // Only the first 1 MiB is read on the GUI thread, enough for the header. A file that cannot be
    // opened leaves the buffer empty.
    if (file.open(QIODevice::ReadOnly))
        head = file.read(1 << 20);
    sxf::FileHeader header;
    // If the header cannot be read, the file is shown like any other unknown file.
    if (!sxf::readHeader(std::string_view(head.constData(), size_t(head.size())), header)) {
        showOther();
        return;
    }
    const QFileInfo info(m_path);
    QString text = info.fileName() + QStringLiteral("\n\n");
    // Adds one "label：value" line, with a dash for an empty value.
    auto line = [&text](const QString& label, const QString& value) {
        text += label + QStringLiteral("：") + (value.isEmpty() ? QStringLiteral("－") : value) + QLatin1Char('\n');
    };
    line(QStringLiteral("スキーマ"), joined(header.schemas));
    const QString mode = QString::fromStdString(header.mode());
    // The two known modes get Japanese names; any other mode string is shown as it is.
    line(QStringLiteral("形式"), mode == QLatin1String("AP202_mode") ? QStringLiteral("AP202（属性付き）")
                                 : mode == QLatin1String("feature_mode") ? QStringLiteral("フィーチャ")
                                                                        : mode);
    line(QStringLiteral("レベル"), QString::fromStdString(header.level()));
    line(QStringLiteral("作成者"), joined(header.authors));
    line(QStringLiteral("組織"), joined(header.organisations));
    line(QStringLiteral("作成日時"), QString::fromStdString(header.timeStamp));
    line(QStringLiteral("作成システム"), QString::fromStdString(header.originatingSystem));
    line(QStringLiteral("変換プログラム"), QString::fromStdString(header.preprocessor));
    line(QStringLiteral("サイズ"), sizeText(info.size()));
    text += QStringLiteral("\nこの形式の図面は表示できません。表示できるのはフィーチャ形式（SFC）の図面のみです。");
    m_infoIcon->setPixmap(QFileIconProvider().icon(info).pixmap(48, 48));
    m_infoText->setText(text);
    m_stack->setCurrentWidget(m_infoPage);
    settle();
}

// ---- text and everything else --------------------------------------------------------------------

void TPreviewPane::showText() {
    const quint64 generation = *m_loadCurrent;
    QPointer<TPreviewPane> self(this);
    auto current = m_loadCurrent;
    const QString path = m_path;
    QThreadPool::globalInstance()->start([self, current, generation, path] {
        QFile file(path);
        QByteArray bytes;
        bool cut = false;
        if (file.open(QIODevice::ReadOnly)) {
            // At most kMaxTextBytes are read, and cut records whether the file holds more.
            bytes = file.read(kMaxTextBytes);
            cut = file.size() > kMaxTextBytes;
            if (cut) {
                // Cut at a line end so that no character is split.
                const qsizetype end = bytes.lastIndexOf('\n');
                // If there is no newline after the first byte, the cut stays at the read limit.
                if (end > 0)
                    bytes.truncate(end + 1);
            }
        }
        // Decoding also runs on the worker, so a large Shift_JIS file does not stall the event
        // loop.
        QString text = decodeText(bytes);
        if (cut)
            text += QStringLiteral("\n（ファイルが大きいため、先頭の部分のみ表示しています）");
        QMetaObject::invokeMethod(
            self.data(),
            [self, current, generation, text = std::move(text)] {
                // The worker does not check the generation before reading, so only this GUI-side
                // check drops an outdated text.
                if (!self || current->load() != generation)
                    return;
                self->m_text->setPlainText(text);
                self->m_stack->setCurrentWidget(self->m_text);
                self->settle();
            },
            Qt::QueuedConnection);
    });
}

void TPreviewPane::showOther() {
    const QFileInfo info(m_path);
    const QLocale locale(QLocale::Japanese, QLocale::Japan);
    QString text = info.fileName() + QStringLiteral("\n\n");
    text += QStringLiteral("サイズ：") + sizeText(info.size()) + QLatin1Char('\n');
    // The date and time use a fixed pattern, for example 2024/01/31 09:05:00, whatever the
    // system's date format.
    text += QStringLiteral("更新日時：") + locale.toString(info.lastModified(), QStringLiteral("yyyy/MM/dd HH:mm:ss")) +
            QLatin1Char('\n');
    text += QStringLiteral("\nこの種類のファイルはプレビューできません。「開く」で関連付けられたプログラムから開いてください。");
    m_infoIcon->setPixmap(QFileIconProvider().icon(info).pixmap(48, 48));
    m_infoText->setText(text);
    m_stack->setCurrentWidget(m_infoPage);
    settle();
}

// ---- following the selection ---------------------------------------------------------------------

void TPreviewPane::showEntity(TCustomEntity* entity) {
    // A selected document is previewed through its first child that is a file; documents without
    // one fall through.
    TEdlFile* file = asFile(entity);
    if (!file) {
        if (TEdlDocument* document = asDocument(entity)) {
            for (const auto& child : document->Children) {
                if ((file = asFile(child.get())))
                    break;
            }
        }
    }
    if (!file) {
        // Only a null selection clears the pane. Selecting something that is neither a file nor a
        // document with one keeps the current preview.
        if (!entity)
            setFile({});
        return;
    }
    const std::string path = file->DeliveredFile ? file->DeliveredFile->Path : std::string();
    if (path.empty()) {
        // Not on the media read so far.
        setFile({});
        m_title->setText(QString::fromStdString(file->Name));
        showMessage(kMissing);
        return;
    }
    setFile(QString::fromStdString(path));
}

void TPreviewPane::followSelection() {
    // Guards against registering the observer handlers a second time.
    if (m_following)
        return;
    m_following = true;
    QPointer<TPreviewPane> self(this);
    auto follow = [self](TModelObject* object) {
        // Selection changes are ignored while the pane is hidden, and the QPointer makes handlers
        // that outlive the pane do nothing. showEvent catches up on anything skipped.
        if (self && self->isVisible())
            self->showEntity(dynamic_cast<TCustomEntity*>(object));
    };
    EntityObserver().AddFileHandler(std::make_unique<TCallbackChangeEventHandler>(follow));
    EntityObserver().AddDocumentHandler(std::make_unique<TCallbackChangeEventHandler>(follow));
}

void TPreviewPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before followSelection has been called, the pane shows only what setFile or showEntity gives
    // it.
    if (!m_following)
        return;
    // Shown again: catch up with what was selected meanwhile.
    if (TCustomEntity* file = EntityObserver().SelectedFile())
        showEntity(file);
    else if (TEdlDocument* document = EntityObserver().SelectedDocument())
        showEntity(document);
}

} // namespace veritan::preview
