/*
 * Picks the icon for a delivered file in three steps. A file that exists on disk gets its system
 * icon. A file with an icon index or a media number gets a type icon guessed from its extension,
 * with a red cross drawn at the top left. Any other file gets a fixed "nothing" icon from the
 * program's Img folder.
 */
#include "framework/FileIcons.h"

#include "base/ProgramFolders.h"
#include "model/EntityTree.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

namespace veritan {

namespace {

QIcon nothingIcon() {
    // Loaded once on first use and kept for every later call.
    static const QIcon icon(QString::fromStdString((ProgramFolder() / "Img" / "nothing.ico").string()));
    return icon;
}

// The type's icon with a small red cross at the top left: the file lies on a medium not inserted.
QIcon withMissingMarker(const QIcon& icon) {
    // Drawn at 16×16; an icon with no pixmap at that size starts from a transparent square, so the
    // cross still shows.
    QPixmap pixmap = icon.pixmap(16, 16);
    if (pixmap.isNull()) {
        pixmap = QPixmap(16, 16);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // A white square under the cross keeps it readable over any icon.
    painter.drawRect(0, 0, 8, 8);
    painter.setPen(QPen(QColor(200, 0, 0), 1.6));
    painter.drawLine(QPointF(1.5, 1.5), QPointF(6.5, 6.5));
    painter.drawLine(QPointF(6.5, 1.5), QPointF(1.5, 6.5));
    return QIcon(pixmap);
}

} // namespace

QIcon deliveredFileIcon(const TEdlFile& file) {
    const TDeliveredFile* delivered = file.DeliveredFile.get();
    static QFileIconProvider provider;
    if (delivered && !delivered->Path.empty() && delivered->Exists())
        return provider.icon(QFileInfo(QString::fromStdString(delivered->Path)));
    // With MediaNo 2 and an empty Path, for example, the type is taken from the file's own Name.
    if (delivered && (delivered->IconIndex >= 0 || delivered->MediaNo >= 1)) {
        static QMimeDatabase mimes;
        const QString name = QString::fromStdString(delivered->Path.empty() ? file.Name : delivered->Path);
        const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        // The theme icon falls back to the type's generic icon, and then to the provider's plain
        // file icon.
        QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = provider.icon(QFileIconProvider::File);
        return withMissingMarker(icon);
    }
    return nothingIcon();
}

} // namespace veritan
