/*
 * Keeps one shared wait window. ShowWait creates it on the first call, together with the wait
 * cursor, and on every call updates its text, width and position. HideWait closes it and restores
 * the cursor. The window is held in a QPointer, so a window deleted on close reads as null. A
 * count of calls and the last text are kept for the tests.
 */
#include "thumbs/WaitAnimation.h"

#include "framework/Fonts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace veritan {

namespace {
QPointer<TfrmWaitAnimation>& waitWindow() {
    static QPointer<TfrmWaitAnimation> w;
    return w;
}
int g_shown = 0;
QString g_lastText;
} // namespace

TWaitSpinner::TWaitSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(34, 34);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn of the ring in 960 ms.
        m_step = (m_step + 1) % 12;
        update();
    });
    m_timer.start();
}

void TWaitSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(17, 17);
    for (int i = 0; i < 12; ++i) {
        // age is how many steps ago spoke i was the head. The head is opaque, and each older spoke
        // loses 18 alpha, down to 57 at age 11.
        const int age = (m_step - i + 12) % 12;
        QColor c(40, 90, 200);
        c.setAlpha(255 - age * 18);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(0, -8, 0, -14);
        p.rotate(30);
    }
}

TfrmWaitAnimation::TfrmWaitAnimation(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setObjectName(QStringLiteral("frmWaitAnimation"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_anime = new TWaitSpinner(this);
    m_anime->setObjectName(QStringLiteral("Anime"));
    layout->addWidget(m_anime);
    m_lblMsg = new QLabel(this);
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    m_lblMsg->setFont(uiFont(16, true));
    m_lblMsg->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lblMsg, 1);
    resize(352, 42);
}

TfrmWaitAnimation* TfrmWaitAnimation::current() {
    return waitWindow().data();
}

int TfrmWaitAnimation::shownCount() {
    return g_shown;
}

QString TfrmWaitAnimation::lastText() {
    return g_lastText;
}

void TfrmWaitAnimation::mousePressEvent(QMouseEvent* event) {
    m_dragFrom = event->globalPosition().toPoint() - pos();
}

void TfrmWaitAnimation::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragFrom); // dragged by any point
}

void ShowWait(const QString& text) {
    if (!waitWindow()) {
        // Set only when the window is created, so repeated ShowWait calls push the cursor once,
        // and the single restore in HideWait balances it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitWindow() = new TfrmWaitAnimation;
    }
    TfrmWaitAnimation* w = waitWindow();
    w->lblMsg()->setText(text);
    w->lblMsg()->adjustSize();
    // The window is the label's width plus 70 pixels for the spinner and margins, but never under
    // 352.
    w->resize(std::max(352, w->lblMsg()->width() + 70), 42);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
    w->show();
    // repaint paints synchronously, unlike show, so the text appears even if the event loop is not
    // reached before the work starts.
    w->repaint();
    ++g_shown;
    g_lastText = text;
}

void HideWait() {
    if (TfrmWaitAnimation* w = waitWindow()) {
        // Cleared before close, because WA_DeleteOnClose deletes the window.
        waitWindow() = nullptr;
        w->close();
        QApplication::restoreOverrideCursor();
    }
}

} // namespace veritan
