/*
 * Implements the help window: a QTextBrowser showing HTML pages from one folder, next to tabs
 * holding a contents tree and a keyword list. Both lists are built by scanning index.html and
 * keywords.html with regular expressions, and every tree item stores its target page (relative,
 * optionally with "#fragment") under kPageRole. Clicking, activating or pressing Enter on an item
 * goes through openItem and then open, which builds a local file URL for the browser. helpWindow
 * keeps one instance and re-parents it to the active modal dialog or to the main window before
 * handing it out.
 */
#include "framework/HelpWindow.h"

#include "base/ProgramFolders.h"
#include "framework/FormControl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veritan {

namespace {

// Holds the page path relative to the help folder, possibly followed by "#fragment"; an empty
// value means the item opens nothing.
constexpr int kPageRole = Qt::UserRole;

// Returns an empty string when the file cannot be opened, so a missing page yields no groups or
// keywords rather than an error.
QString readPage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The text of an HTML fragment, without tags and with entities resolved.
QString plain(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

// The body without its navigation bar (the links to the contents and the index on every page).
QString withoutNavigation(QString html) {
    // The non-greedy match removes each navigation div only up to its first closing div tag;
    // DotMatchesEverything lets a match span line breaks.
    static const QRegularExpression nav(QStringLiteral("<div class=\"nav\">.*?</div>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    return html.remove(nav);
}

const QRegularExpression& linkPattern() {
    // Capture 1 is the href value and capture 2 is the link's inner HTML.
    static const QRegularExpression link(QStringLiteral("<a\\s+href=\"([^\"]+)\"[^>]*>(.*?)</a>"),
                                         QRegularExpression::DotMatchesEverythingOption |
                                             QRegularExpression::CaseInsensitiveOption);
    return link;
}

} // namespace

THelpWindow::THelpWindow(const QString& folder, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_folder(QDir(folder).absolutePath()) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Veritan ヘルプ"));
    // Closing deletes the window, and helpWindow's QPointer then becomes null, so the next request
    // builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(860, 600);

    auto* bar = addToolBar(QStringLiteral("ヘルプ"));
    bar->setObjectName(QStringLiteral("tlbHelp"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* back = bar->addAction(QStringLiteral("戻る"));
    back->setObjectName(QStringLiteral("actBack"));
    back->setShortcut(QKeySequence::Back);
    QAction* forward = bar->addAction(QStringLiteral("進む"));
    forward->setObjectName(QStringLiteral("actForward"));
    forward->setShortcut(QKeySequence::Forward);
    bar->addSeparator();
    QAction* contents = bar->addAction(QStringLiteral("目次"));
    QAction* index = bar->addAction(QStringLiteral("キーワード"));

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_tabs = new QTabWidget(splitter);
    m_tabs->setObjectName(QStringLiteral("pgcHelp"));

    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("tvwContents"));
    m_contents->setHeaderHidden(true);
    m_tabs->addTab(m_contents, QStringLiteral("目次"));

    auto* keywordPage = new QWidget;
    auto* keywordLayout = new QVBoxLayout(keywordPage);
    keywordLayout->setContentsMargins(4, 4, 4, 4);
    m_keywordEdit = new QLineEdit(keywordPage);
    m_keywordEdit->setObjectName(QStringLiteral("edtKeyword"));
    m_keywordEdit->setPlaceholderText(QStringLiteral("キーワードを入力してください"));
    m_keywords = new QTreeWidget(keywordPage);
    m_keywords->setObjectName(QStringLiteral("lvwKeywords"));
    m_keywords->setHeaderHidden(true);
    m_keywords->setRootIsDecorated(true);
    keywordLayout->addWidget(m_keywordEdit);
    keywordLayout->addWidget(m_keywords, 1);
    m_tabs->addTab(keywordPage, QStringLiteral("キーワード"));

    m_browser = new QTextBrowser(splitter);
    m_browser->setObjectName(QStringLiteral("txbHelp"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    // Lets relative links inside the pages resolve against the help folder.
    m_browser->setSearchPaths({m_folder});
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(0, 0);
    // Extra width on resize goes to the browser while the tab pane keeps its size.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 620});
    setCentralWidget(splitter);

    // Both actions start disabled and are then enabled only by the browser's history signals
    // connected below.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(contents, &QAction::triggered, this, &THelpWindow::showContents);
    connect(index, &QAction::triggered, this, &THelpWindow::showIndex);
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { openItem(item); });
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { openItem(item); });
    connect(m_keywords, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { openItem(item); });
    connect(m_keywords, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { openItem(item); });
    connect(m_keywordEdit, &QLineEdit::textChanged, this, &THelpWindow::findKeyword);
    // Enter opens whichever keyword findKeyword last made current; openItem ignores a null current
    // item.
    connect(m_keywordEdit, &QLineEdit::returnPressed, this, [this] { openItem(m_keywords->currentItem()); });

    loadContents();
    loadKeywords();

    // The control is parented to this window, so it lives as long as the window does; it restores
    // the saved position on show and saves it on hide. A maximum of 0, 0 means no upper limit.
    auto* fmc = new TFormControl(this, QStringLiteral("frmHelp"));
    fmc->SetMinClientSize(480, 320);
    fmc->SetMaxClientSize(0, 0);
}

void THelpWindow::loadContents() {
    // The contents page: each heading a group, each link below it an entry.
    const QString html = withoutNavigation(readPage(m_folder + QStringLiteral("/index.html")));
    // The top item always exists and opens index.html, even when that page is missing or empty.
    auto* top = new QTreeWidgetItem(m_contents, {QStringLiteral("目次")});
    top->setData(0, kPageRole, QStringLiteral("index.html"));
    QTreeWidgetItem* group = top;
    // Alternation: a heading fills capture 1, while a link fills captures 2 (href) and 3 (text).
    // Links found before the first heading go under the top item.
    static const QRegularExpression token(
        QStringLiteral("<h2[^>]*>(.*?)</h2>|<a\\s+href=\"([^\"]+)\"[^>]*>(.*?)</a>"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            // Each heading becomes a new top-level group, and the links that follow it are its
            // entries.
            group = new QTreeWidgetItem(m_contents, {plain(m.captured(1))});
            continue;
        }
        auto* entry = new QTreeWidgetItem(group, {plain(m.captured(3))});
        entry->setData(0, kPageRole, m.captured(2));
        // A heading group without a page takes the page of its first entry, so clicking the
        // heading opens that entry; the top item already has index.html and keeps it.
        if (group->data(0, kPageRole).toString().isEmpty())
            group->setData(0, kPageRole, m.captured(2));
    }
    m_contents->expandAll();
}

void THelpWindow::loadKeywords() {
    // The keyword page: a table, the keyword in the first cell, the pages that explain it in the second.
    const QString html = withoutNavigation(readPage(m_folder + QStringLiteral("/keywords.html")));
    // A row matches only with exactly two plain td cells and no attributes on tr or td; any other
    // row is skipped.
    static const QRegularExpression row(QStringLiteral("<tr>\\s*<td>(.*?)</td>\\s*<td>(.*?)</td>\\s*</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption |
                                            QRegularExpression::CaseInsensitiveOption);
    QList<QTreeWidgetItem*> items;
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Items are created without a parent so they can be sorted before being added to the tree.
        auto* item = new QTreeWidgetItem(QStringList{plain(m.captured(1))});
        QList<QPair<QString, QString>> targets;
        for (auto links = linkPattern().globalMatch(m.captured(2)); links.hasNext();) {
            const QRegularExpressionMatch link = links.next();
            targets.append({link.captured(1), plain(link.captured(2))});
        }
        if (targets.isEmpty()) {
            // Deleted by hand because an unparented item is owned by nothing.
            delete item;
            continue;
        }
        item->setData(0, kPageRole, targets.first().first);
        // A keyword with one target stays a single item; with several targets, each link becomes a
        // child titled by its link text, and the parent opens the first target.
        if (targets.size() > 1) {
            for (const auto& [page, title] : targets) {
                auto* child = new QTreeWidgetItem(item, {title});
                child->setData(0, kPageRole, page);
            }
        }
        items.append(item);
    }
    // QString's operator< compares UTF-16 code units, so the order is case-sensitive and does not
    // follow locale rules.
    std::sort(items.begin(), items.end(),
              [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return a->text(0) < b->text(0); });
    m_keywords->addTopLevelItems(items);
    m_keywords->expandAll();
}

void THelpWindow::findKeyword(const QString& text) {
    // As in an index: the first keyword that begins with the text typed, else the first that holds it.
    const QString wanted = text.trimmed();
    // Clearing the box leaves the current selection where it was.
    if (wanted.isEmpty())
        return;
    QTreeWidgetItem* found = nullptr;
    // The loop condition stops at the first hit; the substring pass below runs only when no
    // keyword starts with the text. For example, typing "ax" picks "Axis" over an earlier "Max".
    for (int i = 0; i < m_keywords->topLevelItemCount() && !found; ++i)
        if (m_keywords->topLevelItem(i)->text(0).startsWith(wanted, Qt::CaseInsensitive))
            found = m_keywords->topLevelItem(i);
    for (int i = 0; i < m_keywords->topLevelItemCount() && !found; ++i)
        if (m_keywords->topLevelItem(i)->text(0).contains(wanted, Qt::CaseInsensitive))
            found = m_keywords->topLevelItem(i);
    if (found) {
        m_keywords->setCurrentItem(found);
        m_keywords->scrollToItem(found);
    }
}

void THelpWindow::openItem(QTreeWidgetItem* item) {
    if (!item)
        return;
    const QString page = item->data(0, kPageRole).toString();
    if (!page.isEmpty())
        open(page);
}

void THelpWindow::open(const QString& page) {
    // Splits the page at the first '#'. For example, "a.html#b" opens folder/a.html with fragment
    // "b", and a page without '#' gets no fragment.
    QUrl url = QUrl::fromLocalFile(m_folder + QLatin1Char('/') + page.section(QLatin1Char('#'), 0, 0));
    const QString fragment = page.section(QLatin1Char('#'), 1);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    m_browser->setSource(url);
}

QString THelpWindow::currentPage() const {
    // Returns the shown file relative to the folder, for example "topic5.html".
    const QString file = m_browser->source().toLocalFile();
    return QDir(m_folder).relativeFilePath(file);
}

void THelpWindow::present() {
    // Clears only the minimised bit, so a window that was maximised before minimising comes back
    // maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void THelpWindow::showContents() {
    m_tabs->setCurrentIndex(0);
    open(QStringLiteral("index.html"));
    present();
}

void THelpWindow::showIndex() {
    m_tabs->setCurrentIndex(1);
    open(QStringLiteral("keywords.html"));
    present();
    m_keywordEdit->setFocus();
}

void THelpWindow::showContext(int context) {
    m_tabs->setCurrentIndex(0);
    // The context number is turned straight into a file name, so context 42 opens topic42.html.
    open(QStringLiteral("topic%1.html").arg(context));
    present();
}

THelpWindow* helpWindow() {
    // Becomes null once the window is deleted, whether it closed itself or was deleted along with
    // its owner.
    static QPointer<THelpWindow> window;
    // A window beside a modal dialog must belong to it, or the dialog's modality would block it; otherwise
    // it belongs to the main window and goes with it.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) {
        // If no modal dialog is active and no top-level widget is named "frmMain", owner stays
        // null and the window has no parent.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMain")) {
                owner = w;
                break;
            }
    }
    if (window && window->parentWidget() != owner) {
        const bool visible = window->isVisible();
        // setParent hides a widget, so a window that was visible is shown again; passing
        // Qt::Window keeps it a separate window instead of a child embedded in its owner.
        window->setParent(owner, Qt::Window);
        if (visible)
            window->show();
    }
    if (!window) {
        // The help pages are read from the "Hlp" folder inside the program folder.
        const QString folder = QString::fromStdString((ProgramFolder() / "Hlp").string());
        window = new THelpWindow(folder, owner);
    }
    return window;
}

} // namespace veritan
