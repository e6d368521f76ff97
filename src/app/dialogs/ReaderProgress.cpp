#include "dialogs/ReaderProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace veritan {

TfrmReaderProgress::TfrmReaderProgress(QWidget* parent)
    // A tool window of its owner, not one kept on top of everything: the prompts of a read (next medium,
    // the stop warning, the folder dialog) must come above it.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmReaderProgress"));
    setWindowTitle(QStringLiteral("読み込み状況"));
    setFixedSize(420, 80);
    setAutoFillBackground(true);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(14, 12, 14, 12);
    m_label = new QLabel(QStringLiteral("読み込み中のフォルダ"), this);
    m_label->setObjectName(QStringLiteral("lblFolderName"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbrFolder"));
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    frame->addWidget(m_label);
    frame->addWidget(m_bar);
    setStyleSheet(QStringLiteral("#frmReaderProgress { border: 1px solid #6a8fc8; background: white; }"));
}

void TfrmReaderProgress::setMaximum(int maximum) {
    m_bar->setMaximum(std::max(1, maximum));
}

void TfrmReaderProgress::setPosition(int position) {
    m_bar->setValue(std::min(position, m_bar->maximum()));
    m_bar->repaint();
}

void TfrmReaderProgress::showFolder(const QString& displayName) {
    const QString text = QStringLiteral("'") + displayName + QStringLiteral("' を読み込んでいます。");
    m_label->setText(text);
    m_label->repaint();
}

void TfrmReaderProgress::showCentred() {
    QRect area;
    if (parentWidget() && parentWidget()->isVisible())
        area = parentWidget()->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
    show();
    raise();
}

} // namespace veritan
