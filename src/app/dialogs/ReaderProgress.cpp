/*
 * Builds a frameless tool window with a folder label, a progress bar and a stop button, and gives
 * a running read small setters to call as it works. Pressing stop disables the button, rewrites
 * the label and emits stopRequested. showFolder then sees the disabled button and leaves the
 * stopping message in place. setMaximum and setPosition clamp their values so the bar's range is
 * at least 0..1 and the value never exceeds the maximum. showCentred places the window over its
 * parent or the primary screen and shows it.
 */
#include "dialogs/ReaderProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace veritan {

TfrmReaderProgress::TfrmReaderProgress(QWidget* parent)
    // A tool window of its owner, not one kept on top of everything: the prompts of a read (next medium,
    // the stop warning, the folder dialog) must come above it.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmReaderProgress"));
    setWindowTitle(QStringLiteral("読み込み状況"));
    setFixedSize(420, 112);
    setAutoFillBackground(true);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(14, 12, 14, 12);
    m_label = new QLabel(QStringLiteral("読み込み中のフォルダ"), this);
    m_label->setObjectName(QStringLiteral("lblFolderName"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbrFolder"));
    m_bar->setTextVisible(false);
    // A 0..1 range with value 0 shows an empty bar until setMaximum is called; a 0..0 range would
    // make the bar show the busy indicator.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_stop = new QPushButton(QStringLiteral("中止"), this);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        // Disabling first makes the click single-shot, and the disabled state is the flag
        // showFolder reads.
        m_stop->setEnabled(false);
        m_label->setText(QStringLiteral("読み込みを中止しています..."));
        Q_EMIT stopRequested();
    });
    frame->addWidget(m_label);
    frame->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_stop);
    frame->addLayout(buttons);
    // The style sheet matches the object name set above and draws the only border the frameless
    // window has.
    setStyleSheet(QStringLiteral("#frmReaderProgress { border: 1px solid #6a8fc8; background: white; }"));
}

void TfrmReaderProgress::setMaximum(int maximum) {
    // A maximum of 0 or less becomes 1, so a read with nothing to count still keeps a 0..1 range
    // instead of the busy indicator.
    m_bar->setMaximum(std::max(1, maximum));
}

void TfrmReaderProgress::setPosition(int position) {
    // Values above the maximum are pinned to it: with maximum 10, setPosition(12) shows 10.
    m_bar->setValue(std::min(position, m_bar->maximum()));
}

void TfrmReaderProgress::showFolder(const QString& displayName) {
    if (!m_stop->isEnabled())
        return; // stopping: the label says so until the window goes
    const QString text = QStringLiteral("'") + displayName + QStringLiteral("' を読み込んでいます。");
    m_label->setText(text);
}

void TfrmReaderProgress::showCentred() {
    QRect area;
    // The parent's frame is used only while the parent is visible. Otherwise the primary screen's
    // free area is used, and with neither the area stays invalid and the window shows where it
    // already is.
    if (parentWidget() && parentWidget()->isVisible())
        area = parentWidget()->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
    show();
    // raise also lifts a window that was already shown above its siblings.
    raise();
}

} // namespace veritan
