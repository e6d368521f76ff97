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

#include <vector>

namespace veritan {

namespace {

struct IconList {
    std::vector<QIcon> icons;
    std::vector<QIcon> marked;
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

QIcon iconOfType(const QMimeType& type, const QFileInfo& info) {
    chooseTheme();
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(info);
    if (icon.isNull())
        icon = blankPage();
    return icon;
}

int add(const QIcon& icon) {
    list().icons.push_back(icon);
    list().marked.emplace_back();
    return static_cast<int>(list().icons.size()) - 1;
}

// The index for a file known to exist.
int indexOfExistingFile(const QString& path) {
    const QFileInfo info(path);
    // Photographs come by the ten thousand: the type is told by the name alone.
    static QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    const QString key = type.isDefault() ? QStringLiteral("*.") + info.suffix().toLower() : type.name();
    auto it = list().byType.constFind(key);
    if (it != list().byType.constEnd())
        return it.value();
    const int index = add(iconOfType(type, info));
    list().byType.insert(key, index);
    return index;
}

} // namespace

int fileIconIndex(const QString& path) {
    return QFileInfo(path).isFile() ? indexOfExistingFile(path) : -1;
}

QIcon fileIconAt(int index) {
    if (index < 0 || index >= static_cast<int>(list().icons.size()))
        return QIcon();
    return list().icons[static_cast<std::size_t>(index)];
}

int noIconIndex() {
    if (list().noIcon < 0) {
        const QString file =
            QDir(QString::fromStdString((ProgramFolder() / "Img" / "nothing.ico").string())).absolutePath();
        QIcon icon(file);
        if (!QFileInfo::exists(file) || icon.availableSizes().isEmpty())
            icon = blankPage();
        list().noIcon = add(icon);
    }
    return list().noIcon;
}

QIcon notOnMediumIcon(int index) {
    if (index < 0 || index >= static_cast<int>(list().icons.size()))
        return QIcon();
    QIcon& marked = list().marked[static_cast<std::size_t>(index)];
    if (marked.isNull()) {
        QPixmap pm = list().icons[static_cast<std::size_t>(index)].pixmap(16, 16);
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
        marked = QIcon(pm);
    }
    return marked;
}

void installIconIndexHook() {
    // The entity tree asks only for files that exist.
    SetIconIndexHook(
        [](const std::string& path) { return indexOfExistingFile(QString::fromStdString(path)); });
}

} // namespace veritan
