/*
 * A folder picker tree. The "デスクトップ" root holds home, documents (when distinct) and a "コンピュータ"
 * node listing "/" and the mounted volumes. Children are read lazily on expansion, with
 * kPopulatedRole marking nodes already read. Every folder node keeps a canonical path ending in
 * '/' under kPathRole, so SetSelectedPath can pick the start node with the longest matching prefix
 * and walk down by caption. Each current-item change emits OnChangePath with SelectedPath.
 */
#include "dialogs/FolderTree.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QStorageInfo>

namespace veritan {

namespace {

// Holds the node's folder path. It is empty for the desktop and computer nodes, which is how those
// nodes are told apart.
constexpr int kPathRole = Qt::UserRole;
// Set once a node's children have been read, or for nodes whose children are fixed at Reload.
constexpr int kPopulatedRole = Qt::UserRole + 1;

// Never freed: it must not be destroyed after the application object at exit.
const QFileIconProvider& iconProvider() {
    static const QFileIconProvider* provider = new QFileIconProvider;
    return *provider;
}

bool isPseudoMount(const QString& root) {
    // Kernel and system mounts are hidden, but anything under /run/media is kept: "/run/media/usb"
    // matches "/run/" and then returns false.
    for (const char* prefix : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"}) {
        const QString p = QLatin1String(prefix);
        if (root == p || root.startsWith(p + QLatin1Char('/')))
            return !root.startsWith(QStringLiteral("/run/media"));
    }
    return false;
}

// A folder as the walk compares it: links resolved, so a target always finds its start node.
QString canonicalFolder(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    // A path that does not resolve, whose canonicalFilePath is empty, falls back to the path as
    // given.
    return withTrailingSlash(c.isEmpty() ? path : c);
}

} // namespace

QString withTrailingSlash(const QString& path) {
    if (path.isEmpty())
        return path;
    // Relative paths become absolute and "." or ".." parts are removed: "/home/u/../u" becomes
    // "/home/u/".
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

TFolderViewLT::TFolderViewLT(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("fvlSelectFolder"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    // The selection stays visible while the tree has no focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    // Children are read only when a node is first expanded.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { populate(item); });
    // Reload runs under a QSignalBlocker, so rebuilding the tree emits no path change.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, QTreeWidgetItem*) { Q_EMIT OnChangePath(this, SelectedPath()); });
    Reload();
}

QString TFolderViewLT::pathOf(const QTreeWidgetItem* item) {
    // A null item gives an empty path, the same as the desktop and computer nodes.
    return item ? item->data(0, kPathRole).toString() : QString();
}

QTreeWidgetItem* TFolderViewLT::addFolderNode(QTreeWidgetItem* parent, const QString& caption,
                                              const QString& path) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, caption);
    item->setData(0, kPathRole, path);
    item->setIcon(0, path.isEmpty() ? iconProvider().icon(QFileIconProvider::Computer)
                                    : iconProvider().icon(QFileIconProvider::Folder));
    // The expand arrow is shown before any children are read; populate switches the policy
    // afterwards.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

void TFolderViewLT::Reload() {
    const QSignalBlocker block(this);
    clear();
    auto* root = new QTreeWidgetItem(this);
    root->setText(0, QStringLiteral("デスクトップ"));
    root->setIcon(0, iconProvider().icon(QFileIconProvider::Desktop));
    // Marked populated so populate never reads these fixed nodes from disk.
    root->setData(0, kPopulatedRole, true);

    const QString home = canonicalFolder(QDir::homePath());
    addFolderNode(root, QStringLiteral("ホーム (%1)").arg(QDir::home().dirName()), home);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents is added only when it is an existing folder that differs from home after links are
    // resolved.
    if (!documents.isEmpty() && QFileInfo(documents).isDir() && canonicalFolder(documents) != home)
        addFolderNode(root, QStringLiteral("ドキュメント"), canonicalFolder(documents));

    auto* computer = addFolderNode(root, QStringLiteral("コンピュータ"), QString());
    computer->setData(0, kPopulatedRole, true);
    // "/" is always listed first; the loop skips the root volume so it is not added twice.
    addFolderNode(computer, QStringLiteral("/"), QStringLiteral("/"));
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& v : volumes) {
        const QString rootPath = v.rootPath();
        if (!v.isValid() || !v.isReady() || rootPath == QStringLiteral("/") || isPseudoMount(rootPath))
            continue;
        // "label (root)" unless the display name is the root path itself.
        const QString name =
            v.displayName() == rootPath ? rootPath : QStringLiteral("%1 (%2)").arg(v.displayName(), rootPath);
        QTreeWidgetItem* node = addFolderNode(computer, name, canonicalFolder(rootPath));
        node->setIcon(0, iconProvider().icon(QFileIconProvider::Drive));
    }
    computer->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    root->setExpanded(true);
}

void TFolderViewLT::populate(QTreeWidgetItem* item) {
    // Runs at most once per node. The flag is set before reading, so an unreadable or empty folder
    // is not re-read on every expand.
    if (!item || item->data(0, kPopulatedRole).toBool())
        return;
    item->setData(0, kPopulatedRole, true);
    const QString path = pathOf(item);
    if (path.isEmpty())
        return;
    QDir dir(path);
    // Links are excluded, so each child path lies physically below its parent, as the canonical
    // targets of SetSelectedPath expect.
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                    QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& e : entries) {
        if (!e.isDir())
            continue;
        addFolderNode(item, e.fileName(), withTrailingSlash(e.absoluteFilePath()));
    }
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QString TFolderViewLT::SelectedPath() const {
    const QTreeWidgetItem* item = currentItem();
    if (!item)
        return {};
    const QString path = pathOf(item);
    // The computer node has no path, so its caption is returned instead.
    return path.isEmpty() ? item->text(0) : path;
}

bool TFolderViewLT::IsNotSelectable() const {
    const QTreeWidgetItem* item = currentItem();
    // The desktop root, the computer node and no selection at all cannot be chosen.
    return !item || item == rootNode() || pathOf(item).isEmpty();
}

QTreeWidgetItem* TFolderViewLT::findPath(const QString& target) {
    // The folder node whose path is the longest prefix of the target is where the walk starts.
    QTreeWidgetItem* best = nullptr;
    int bestLength = -1;
    std::vector<QTreeWidgetItem*> starts;
    QTreeWidgetItem* root = rootNode();
    // The start candidates are the desktop's children that have paths plus every child of the
    // computer node.
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* c = root->child(i);
        if (pathOf(c).isEmpty()) {
            for (int j = 0; j < c->childCount(); ++j)
                starts.push_back(c->child(j));
        } else {
            starts.push_back(c);
        }
    }
    for (QTreeWidgetItem* s : starts) {
        const QString p = pathOf(s);
        // For target "/home/u/a/b/", "/home/u/" (length 8) beats "/" (length 1), and the rest
        // "a/b/" splits into "a" then "b".
        if (target.startsWith(p) && p.size() > bestLength) {
            best = s;
            bestLength = static_cast<int>(p.size());
        }
    }
    if (!best)
        return nullptr;
    QTreeWidgetItem* node = best;
    const QStringList rest = target.mid(bestLength).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& name : rest) {
        populate(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount(); ++i) {
            // Matched by caption, which populate sets to the folder's file name. The comparison is
            // case-sensitive.
            if (node->child(i)->text(0) == name) {
                next = node->child(i);
                break;
            }
        }
        // A component with no matching child ends the walk with no result.
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

bool TFolderViewLT::SetSelectedPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        setCurrentItem(nullptr);
        return false;
    }
    // Resolved the same way node paths were stored, so a path through a link still reaches its
    // node.
    const QString target = withTrailingSlash(QFileInfo(path).canonicalFilePath());
    QTreeWidgetItem* node = findPath(target);
    if (!node) {
        // A single Reload picks up volumes or folders that appeared after their parent nodes were
        // read, then the walk is retried once.
        Reload();
        node = findPath(target);
    }
    if (!node) {
        setCurrentItem(nullptr);
        return false;
    }
    // Every ancestor is expanded so the selected node is visible.
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    setCurrentItem(node);
    scrollToItem(node);
    return true;
}

void TFolderViewLT::SetShowFolder(TFVShowFolder2 mode) {
    // fvAuto is handled as fvNormal, so switching between those two triggers no reload.
    if (mode == TFVShowFolder2::fvAuto)
        mode = TFVShowFolder2::fvNormal;
    if (mode == m_showFolder)
        return;
    // The current selection is remembered before Reload clears the tree, then restored by path
    // afterwards.
    const QString selected = IsNotSelectable() ? QString() : SelectedPath();
    m_showFolder = mode;
    Reload();
    if (!selected.isEmpty())
        SetSelectedPath(selected);
}

} // namespace veritan
