#include "framework/FileIcons.h"

#include "base/ProgramFolders.h"
#include "model/EntityTree.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

#include <deque>
#include <mutex>

namespace veritan {

namespace {

// One slot per file type. The index of a type can be asked for on any thread (a read on its own thread
// records the icon of every file it finds); the icon itself is made on the window's thread when it is
// first drawn, since icons and pixmaps belong to that thread.
struct IconSlot {
    QString typeName; // empty: the slot was made with its icon (the "no icon" picture)
    QString samplePath;
    QIcon icon;
    QIcon marked;
};

struct IconList {
    std::mutex mutex;
    std::deque<IconSlot> slots;
    QHash<QString, int> byType;
    int noIcon = -1;
};

IconList& list() {
    // Never freed: icons must not be destroyed after the application object at exit.
    static IconList* l = new IconList;
    return *l;
}

// Desktops without a session have no icon theme set; the Adwaita icons are installed with the program.
void chooseTheme() {
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor"))
        return;
    for (const QString& base : QIcon::themeSearchPaths())
        if (QFileInfo::exists(base + QStringLiteral("/Adwaita/index.theme"))) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
}

QIcon blankPage() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(120, 120, 120));
    p.setBrush(Qt::white);
    p.drawRect(2, 0, 11, 15);
    return QIcon(pm);
}

QMimeDatabase& mimeDatabase() {
    static QMimeDatabase db; // safe to use from any thread
    return db;
}

QIcon iconOfType(const QString& typeName, const QString& samplePath) {
    chooseTheme();
    const QMimeType type = mimeDatabase().mimeTypeForName(typeName);
    QIcon icon;
    if (type.isValid()) {
        icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
    }
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileInfo(samplePath));
    if (icon.isNull())
        icon = blankPage();
    return icon;
}

// The slot's icon, made on first use; the caller holds the list's mutex and is on the window's thread.
QIcon& iconOf(IconSlot& slot) {
    if (slot.icon.isNull())
        slot.icon = iconOfType(slot.typeName, slot.samplePath);
    return slot.icon;
}

// The index for a file known to exist; any thread.
int indexOfExistingFile(const QString& path) {
    const QFileInfo info(path);
    // Photographs come by the ten thousand: the type is told by the name alone.
    const QMimeType type = mimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    const QString key = type.isDefault() ? QStringLiteral("*.") + info.suffix().toLower() : type.name();
    IconList& l = list();
    std::lock_guard lock(l.mutex);
    auto it = l.byType.constFind(key);
    if (it != l.byType.constEnd())
        return it.value();
    l.slots.push_back(IconSlot{type.name(), path, {}, {}});
    const int index = static_cast<int>(l.slots.size()) - 1;
    l.byType.insert(key, index);
    return index;
}

IconSlot* slotAt(IconList& l, int index) {
    if (index < 0 || index >= static_cast<int>(l.slots.size()))
        return nullptr;
    return &l.slots[static_cast<std::size_t>(index)];
}

} // namespace

int fileIconIndex(const QString& path) {
    return QFileInfo(path).isFile() ? indexOfExistingFile(path) : -1;
}

QIcon fileIconAt(int index) {
    IconList& l = list();
    std::lock_guard lock(l.mutex);
    IconSlot* slot = slotAt(l, index);
    return slot ? iconOf(*slot) : QIcon();
}

int noIconIndex() {
    IconList& l = list();
    std::lock_guard lock(l.mutex);
    if (l.noIcon < 0) {
        const QString file =
            QDir(QString::fromStdString((ProgramFolder() / "Img" / "nothing.ico").string())).absolutePath();
        QIcon icon(file);
        if (!QFileInfo::exists(file) || icon.availableSizes().isEmpty())
            icon = blankPage();
        l.slots.push_back(IconSlot{QString(), QString(), icon, {}});
        l.noIcon = static_cast<int>(l.slots.size()) - 1;
    }
    return l.noIcon;
}

QIcon notOnMediumIcon(int index) {
    IconList& l = list();
    std::lock_guard lock(l.mutex);
    IconSlot* slot = slotAt(l, index);
    if (!slot)
        return QIcon();
    if (slot->marked.isNull()) {
        QPixmap pm = iconOf(*slot).pixmap(16, 16);
        if (pm.isNull()) {
            pm = QPixmap(16, 16);
            pm.fill(Qt::transparent);
        }
        QPainter p(&pm);
        // An 8 x 8 mark: a small red disc with a white bar, "not here".
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QRectF(0, 0, 8, 8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.25, 5, 1.5));
        p.end();
        slot->marked = QIcon(pm);
    }
    return slot->marked;
}

void installIconIndexHook() {
    // The entity tree asks only for files that exist, and may ask from a read's own thread.
    SetIconIndexHook(
        [](const std::string& path) { return indexOfExistingFile(QString::fromStdString(path)); });
}

} // namespace veritan
