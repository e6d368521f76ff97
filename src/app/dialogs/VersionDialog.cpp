/*
 * Paints the program's title picture, with a gradient, icon, name and version, and shows it in a
 * fixed-size dialog with a single OK button.
 */
#include "dialogs/VersionDialog.h"

#include "framework/Fonts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace veritan {

QPixmap titlePicture(const QSize& size) {
    // The pixmap starts uninitialised; the gradient fill over its whole rect sets every pixel.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(40, 90, 170));
    g.setColorAt(1, QColor(150, 195, 240));
    p.fillRect(pm.rect(), g);
    // The offset centres a 64-pixel-high icon: for a height of 150, y = (150 − 64) / 2 = 43.
    p.drawPixmap(24, (size.height() - 64) / 2, QPixmap(QStringLiteral(":/veritan/app64.png")));
    p.setPen(Qt::white);
    p.setFont(uiFont(34, true));
    // The name is bottom-aligned in a box ending 10 pixels below the middle, and the version is
    // top-aligned 14 pixels below the middle, so the two sit either side of the centre.
    p.drawText(QRect(104, 0, size.width() - 110, size.height() / 2 + 10), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Veritan"));
    p.setFont(uiFont(14));
    p.drawText(QRect(106, size.height() / 2 + 14, size.width() - 110, 24), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("電子納品 検査システム　Version %1").arg(QStringLiteral(VERITAN_VERSION)));
    return pm;
}

TfrmVersion::TfrmVersion(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmVersion"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(titlePicture(QSize(420, 150)));
    layout->addWidget(picture);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Fixed at its size hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

} // namespace veritan
