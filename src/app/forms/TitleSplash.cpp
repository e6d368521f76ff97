/*
 * Shows a frameless, always-on-top splash with the title picture and a thin progress bar that a 50
 * ms timer advances. When the bar is full the splash closes and, through WA_DeleteOnClose, deletes
 * itself. A static QPointer keeps the current splash, so showing() can ask without holding a
 * reference and sees null once the splash is deleted.
 */
#include "forms/TitleSplash.h"

#include "dialogs/VersionDialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace veritan {

namespace {
QPointer<TfrmEdlTitleSplash>& current() {
    static QPointer<TfrmEdlTitleSplash> splash;
    return splash;
}
} // namespace

TfrmEdlTitleSplash::TfrmEdlTitleSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmEdlTitleSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* picture = new QLabel(this);
    picture->setPixmap(titlePicture(QSize(460, 180)));
    layout->addWidget(picture);
    m_bar = new QProgressBar(this);
    // 40 steps at 50 ms each keep the splash up for about two seconds.
    m_bar->setRange(0, 40);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    layout->addWidget(m_bar);
    // 180 for the picture plus 8 for the bar gives the height of 188.
    setFixedSize(460, 188);
}

void TfrmEdlTitleSplash::start() {
    // Centred on the primary screen's available area; with no screen the position stays as it is.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    current() = this;
    show();
    m_timer = startTimer(50);
}

bool TfrmEdlTitleSplash::showing() {
    return !current().isNull() && current()->isVisible();
}

void TfrmEdlTitleSplash::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer)
        return;
    m_bar->setValue(m_bar->value() + 1);
    if (m_bar->value() >= m_bar->maximum()) {
        killTimer(m_timer);
        m_timer = 0;
        close();
    }
}

void TfrmEdlTitleSplash::closeEvent(QCloseEvent* event) {
    // On an early close the timer is stopped here; m_timer 0 marks that no timer runs, so the same
    // timer is never killed twice.
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    event->accept();
}

} // namespace veritan
