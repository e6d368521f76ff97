#pragma once
// "バージョン情報": the program's title picture and version.

#include <QDialog>

namespace veritan {

class TfrmVersion : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVersion(QWidget* parent = nullptr);
};

// The title picture shared by the splash and the version dialog: the program's name and version on a
// blue gradient.
QPixmap titlePicture(const QSize& size);

} // namespace veritan
