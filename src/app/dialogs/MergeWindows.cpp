/*
 * Presents a media merge's progress and questions in the GUI. TfrmCopyAnimation paints a
 * timer-driven sheet moving between two folders, and TfrmCopyAnimation2 adds a media row and a
 * file row of label plus bar. While TfrmCopyAnimation2 is open it holds the wait cursor, disables
 * its owner window and lowers stay-on-top windows, and closeWindow undoes all three. TGuiMergeUI
 * answers the merge's calls with message boxes, a folder dialog and a lazily created progress
 * window. TMergeUIOnThread forwards each call from a worker thread to another TMediaMergeUI
 * through a TWorkRunner: it waits on most calls but coalesces progress updates.
 */
#include "dialogs/MergeWindows.h"

#include "framework/WorkRunner.h"

#include "dialogs/SelectFolderDialog.h"
#include "framework/Messages.h"
#include "reading/SetUpRules.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace veritan {

namespace {
QString qs(const std::string& s) {
    // Converts a std::string to a QString, decoding it as UTF-8.
    return QString::fromStdString(s);
}
} // namespace

// ---- the animation -------------------------------------------------------------------------------

TfrmCopyAnimation::TfrmCopyAnimation(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // The strip only supplies a rectangle; the parent's paintEvent draws into it.
    m_animation = new QWidget(this);
    m_animation->setFixedHeight(44);
    // Mouse events pass through the strip to the window beneath it.
    m_animation->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TfrmCopyAnimation::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Sheets flying from one folder to the other.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect area = m_animation->geometry();
    auto folder = [&](int x) {
        p.setPen(QColor(170, 120, 20));
        p.setBrush(QColor(245, 200, 80));
        p.drawRoundedRect(QRectF(x, area.top() + 10, 34, 26), 3, 3);
    };
    folder(area.left() + 10);
    folder(area.right() - 44);
    const int span = area.width() - 100;
    // m_phase runs from 0 to 20, moving the sheet from 48 pixels right of the strip's left edge
    // across `span`. For a 400-pixel strip, span is 300 and phase 10 puts the sheet at left + 198.
    const int x = area.left() + 48 + (m_phase * span) / 20;
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    // The vertical offset |10 - phase| is 10 at phases 0 and 20 and 0 at phase 10, so the sheet
    // rises in an arc and falls again.
    p.drawRect(QRectF(x, area.top() + 6 + std::abs(10 - m_phase), 14, 18));
}

void TfrmCopyAnimation::startAnimation() {
    // The timer is started only once. With its 80 ms interval, one 21-phase pass takes about 1.7
    // s.
    if (!m_timer)
        m_timer = startTimer(80);
}

void TfrmCopyAnimation::stopAnimation() {
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void TfrmCopyAnimation::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer) {
        // After phase 20 the sheet wraps back to 0.
        m_phase = (m_phase + 1) % 21;
        // Only the strip is repainted on each tick.
        update(m_animation->geometry());
    }
}

// ---- the copy progress window --------------------------------------------------------------------

TfrmCopyAnimation2::TfrmCopyAnimation2(QWidget* parent) : TfrmCopyAnimation(parent) {
    setObjectName(QStringLiteral("frmCopyAnimation2"));
    setFixedSize(420, 170);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(animationArea());
    // Each row is an 18-pixel label strip followed by its bar. The name and counter labels inside
    // the strip are placed by hand in layoutRow rather than by a layout.
    auto row = [this, layout](QProgressBar*& bar, QLabel*& name, QLabel*& counter, const char* barName,
                              const char* nameName, const char* counterName) {
        auto* labels = new QWidget(this);
        labels->setFixedHeight(18);
        name = new QLabel(labels);
        name->setObjectName(QLatin1String(nameName));
        counter = new QLabel(labels);
        counter->setObjectName(QLatin1String(counterName));
        counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar = new QProgressBar(this);
        bar->setObjectName(QLatin1String(barName));
        bar->setTextVisible(false);
        // The range 0..1 is only a placeholder until apply sets real maxima.
        bar->setRange(0, 1);
        layout->addWidget(labels);
        layout->addWidget(bar);
    };
    row(m_mediaBar, m_diskName, m_diskProgress, "ProgressBarTop", "lblDiskName", "lblDiskprogress");
    row(m_fileBar, m_fileName, m_fileProgress, "ProgressBar", "lblFileName", "lblProgress");
}

TfrmCopyAnimation2::~TfrmCopyAnimation2() {
    // Closing on destruction re-enables the owner, raises the lowered windows and pops the cursor
    // if the window is still open.
    closeWindow();
}

void TfrmCopyAnimation2::layoutRow(QProgressBar* bar, QLabel* name, QLabel* counter, const QString& nameText,
                                   const QString& counterText) {
    // The counter is as wide as its text plus 8 pixels, right-aligned to the bar; the name takes the rest.
    const int width = bar->width() > 0 ? bar->width() : this->width() - 22;
    // For example, a counter text 40 pixels wide in a 398-pixel row gives a 48-pixel counter at x
    // 350 and a 350-pixel name.
    const int counterWidth = counter->fontMetrics().horizontalAdvance(counterText) + 8;
    counter->setText(counterText);
    counter->setGeometry(width - counterWidth, 0, counterWidth, 18);
    const int nameWidth = std::max(0, width - counterWidth);
    name->setGeometry(0, 0, nameWidth, 18);
    name->setText(name->fontMetrics().elidedText(nameText, Qt::ElideMiddle, nameWidth));
    name->setToolTip(nameText);
}

void TfrmCopyAnimation2::apply(const TCopyProgress& progress) {
    setWindowTitle(qs(progress.Caption));
    // Maxima are floored at 1 and positions are clamped into range, so a zero or overshooting
    // count still gives a valid bar. The counter labels show the raw numbers.
    m_mediaBar->setMaximum(std::max(1, progress.MediaMax));
    m_mediaBar->setValue(std::clamp(progress.MediaPosition, 0, m_mediaBar->maximum()));
    m_fileBar->setMaximum(std::max(1, progress.FileMax));
    m_fileBar->setValue(std::clamp(progress.FilePosition, 0, m_fileBar->maximum()));
    layoutRow(m_mediaBar, m_diskName, m_diskProgress, qs(progress.DiskName),
              QStringLiteral("(%1/%2)").arg(progress.MediaPosition).arg(progress.MediaMax));
    layoutRow(m_fileBar, m_fileName, m_fileProgress, qs(progress.FileName),
              QStringLiteral("(%1/%2)").arg(progress.FilePosition).arg(progress.FileMax));
    // The file bar is repainted at once because file updates can arrive faster than queued paints
    // would run.
    m_fileBar->repaint();
}

void TfrmCopyAnimation2::open() {
    // A repeated open while visible does nothing, so the cursor, the disabling and the lowering
    // are not stacked twice.
    if (isVisible())
        return;
    if (!m_cursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    // The owner, not whatever happens to be active: right after a prompt has closed no window may be.
    QWidget* owner = m_owner ? m_owner->window() : QApplication::activeWindow();
    // The window never disables itself.
    if (owner == this)
        owner = nullptr;
    // Only an owner that was enabled is disabled and remembered, so closeWindow re-enables just
    // what this call disabled.
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        m_disabled = owner;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            w->lower();
            // Lowered windows are kept as QPointers, so any deleted in the meantime are skipped
            // when they are raised again.
            m_lowered.append(w);
        }
    }
    // Not a child of the owner (disabling the owner would disable it too), but stacked as one: the
    // window manager keeps a transient window above the window it belongs to.
    winId();
    if (owner && owner->isVisible() && windowHandle()) {
        owner->winId();
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    // The window is centred on the owner's frame when it is visible. Otherwise it is centred on
    // the primary screen's available area, or on a 1024x768 area when there is no screen.
    QRect area = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
    if (!area.isValid())
        area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                : QRect(0, 0, 1024, 768);
    move(area.center() - rect().center());
    show();
    raise();
    activateWindow();
    startAnimation();
}

void TfrmCopyAnimation2::closeWindow() {
    // Each step is guarded or cleared afterwards, so a second closeWindow changes nothing further.
    stopAnimation();
    hide();
    if (m_disabled) {
        m_disabled->setEnabled(true);
        m_disabled.clear();
    }
    for (const QPointer<QWidget>& w : m_lowered)
        if (w)
            w->raise();
    m_lowered.clear();
    if (m_cursor) {
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
}

// ---- the bridge ----------------------------------------------------------------------------------

TGuiMergeUI::TGuiMergeUI(QWidget* owner) : m_owner(owner) {}

TGuiMergeUI::~TGuiMergeUI() {
    // QPointer is null if the window was already deleted, so it is deleted at most once here.
    if (m_window)
        delete m_window.data();
}

void TGuiMergeUI::ShowMessage(TMessageKind kind, const std::string& text) {
    // Only Warning gives a warning box; every other kind is shown as information.
    if (kind == TMessageKind::Warning)
        showWarning(m_owner, qs(text));
    else
        showInformation(m_owner, qs(text));
}

bool TGuiMergeUI::Confirm(const std::string& text) {
    return confirmYesNo(m_owner, qs(text), true);
}

bool TGuiMergeUI::RetryOrCancel(const std::string& text) {
    // Retry is the default button; any other result, closing the box included, counts as cancel.
    return showMessage(
               m_owner,
               {MsgKind::Warning, qs(text), {MsgButton::Retry, MsgButton::Cancel}, MsgButton::Retry, {}}) ==
           MsgButton::Retry;
}

TMediumAnswer TGuiMergeUI::AskForMedium(const std::string& text) {
    // The Custom button, captioned "フォルダ選択", asks for a folder; every result other than Ok and
    // Custom maps to Cancel.
    switch (showMessage(m_owner, {MsgKind::Confirmation,
                                  qs(text),
                                  {MsgButton::Ok, MsgButton::Cancel, MsgButton::Custom},
                                  MsgButton::Ok,
                                  QStringLiteral("フォルダ選択")})) {
    case MsgButton::Ok:
        return TMediumAnswer::Ok;
    case MsgButton::Custom:
        return TMediumAnswer::SelectFolder;
    default:
        return TMediumAnswer::Cancel;
    }
}

std::optional<std::filesystem::path> TGuiMergeUI::SelectFolder(const std::filesystem::path& start) {
    TSelectFolderDialog dialog(m_owner);
    dialog.Options = sfCanSelectReadOnly;
    dialog.Path = qs(start.string());
    dialog.OnSelectFolder = [](QObject*, const QString& path, bool& ok) {
        // A folder is accepted only if it was still acceptable and TopManagementFileName finds a
        // non-empty name for it.
        ok = ok && !TopManagementFileName(path.toStdString()).empty();
    };
    // Cancelling the dialog gives no path.
    if (!dialog.Execute())
        return std::nullopt;
    return std::filesystem::path(dialog.Path.toStdString());
}

void TGuiMergeUI::ShowProgress(const TCopyProgress& progress) {
    if (!m_window)
        m_window = new TfrmCopyAnimation2(nullptr); // not a child: it disables the window under it
    // The owner is set again on each ShowProgress, so open disables the current owner.
    m_window->setOwner(m_owner);
    m_window->apply(progress);
    m_window->open();
}

void TGuiMergeUI::UpdateProgress(const TCopyProgress& progress) {
    // Updates before the first ShowProgress are dropped.
    if (m_window)
        m_window->apply(progress);
}

void TGuiMergeUI::HideProgress() {
    if (m_window)
        m_window->closeWindow();
}

void TGuiMergeUI::CloseProgress() {
    if (m_window)
        m_window->closeWindow();
}

// ---- the merge on a thread of its own ----------------------------------------------------------

void TMergeUIOnThread::ShowMessage(TMessageKind kind, const std::string& text) {
    // The comma expression yields true so a void call can go through ask. Capturing by reference
    // works because the merge waits for the answer.
    m_runner.ask<bool>([&] { return m_ui.ShowMessage(kind, text), true; }, true);
}

bool TMergeUIOnThread::Confirm(const std::string& text) {
    return m_runner.ask<bool>([&] { return m_ui.Confirm(text); }, false);
}

bool TMergeUIOnThread::RetryOrCancel(const std::string& text) {
    return m_runner.ask<bool>([&] { return m_ui.RetryOrCancel(text); }, false);
}

TMediumAnswer TMergeUIOnThread::AskForMedium(const std::string& text) {
    return m_runner.ask<TMediumAnswer>([&] { return m_ui.AskForMedium(text); }, TMediumAnswer::Cancel);
}

std::optional<std::filesystem::path> TMergeUIOnThread::SelectFolder(const std::filesystem::path& start) {
    return m_runner.ask<std::optional<std::filesystem::path>>([&] { return m_ui.SelectFolder(start); },
                                                              std::nullopt);
}

void TMergeUIOnThread::ShowProgress(const TCopyProgress& progress) {
    m_runner.ask<bool>([&] { return m_ui.ShowProgress(progress), true; }, true);
}

void TMergeUIOnThread::UpdateProgress(const TCopyProgress& progress) {
    {
        std::lock_guard lock(m_mutex);
        // Only the newest state is kept. If a posted task is still pending, it will read this
        // newer value, so no second task is posted.
        m_latest = progress;
        if (m_updatePosted)
            return;
        m_updatePosted = true;
    }
    // post does not wait. For example, three updates arriving before the task runs produce one
    // window update carrying the third.
    m_runner.post([this] {
        TCopyProgress latest;
        {
            std::lock_guard lock(m_mutex);
            latest = m_latest;
            // The flag is cleared under the lock before the window call, so updates arriving
            // during that call post a fresh task.
            m_updatePosted = false;
        }
        // The window is updated outside the lock, so the merge thread is not blocked while it
        // paints.
        m_ui.UpdateProgress(latest);
    });
}

void TMergeUIOnThread::HideProgress() {
    m_runner.ask<bool>([&] { return m_ui.HideProgress(), true; }, true);
}

void TMergeUIOnThread::CloseProgress() {
    m_runner.ask<bool>([&] { return m_ui.CloseProgress(), true; }, true);
}

} // namespace veritan
