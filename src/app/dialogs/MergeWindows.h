#pragma once
// The windows of merging several media into one folder: the copy progress window with a media bar and a
// file bar, and the bridge through which the core's merge asks its questions and reports its progress.

#include "reading/MediaMerge.h"

#include <QPointer>
#include <QWidget>

#include <mutex>

class QLabel;
class QProgressBar;

namespace veritan {

class TWorkRunner;

class TfrmCopyAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCopyAnimation(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    // The strip in which the copying animation runs.
    QWidget* animationArea() const { return m_animation; }
    void startAnimation();
    void stopAnimation();

private:
    QWidget* m_animation = nullptr;
    int m_phase = 0;
    int m_timer = 0;
};

// The copy progress window: no close box, centred; while shown the wait cursor is on, the window that was
// active is disabled and windows kept on top are lowered; closing it reverses all three.
class TfrmCopyAnimation2 : public TfrmCopyAnimation {
    Q_OBJECT
public:
    explicit TfrmCopyAnimation2(QWidget* parent = nullptr);
    ~TfrmCopyAnimation2() override;

    void apply(const TCopyProgress& progress);
    // The window the copy runs for: it is disabled while this window is shown, and this window is kept
    // above it. Without one, the window active at opening is taken.
    void setOwner(QWidget* owner) { m_owner = owner; }
    void open();
    void closeWindow();

    QProgressBar* ProgressBarTop() const { return m_mediaBar; }
    QProgressBar* ProgressBar() const { return m_fileBar; }
    QLabel* lblDiskName() const { return m_diskName; }
    QLabel* lblDiskprogress() const { return m_diskProgress; }
    QLabel* lblFileName() const { return m_fileName; }
    QLabel* lblProgress() const { return m_fileProgress; }

private:
    void layoutRow(QProgressBar* bar, QLabel* name, QLabel* counter, const QString& nameText,
                   const QString& counterText);

    QProgressBar* m_mediaBar = nullptr;
    QProgressBar* m_fileBar = nullptr;
    QLabel* m_diskName = nullptr;
    QLabel* m_diskProgress = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_fileProgress = nullptr;
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_disabled;
    QList<QPointer<QWidget>> m_lowered;
    bool m_cursor = false;
};

// The merge's questions as message boxes and folder dialogs over `owner`, its progress in the window above.
class TGuiMergeUI : public TMediaMergeUI {
public:
    explicit TGuiMergeUI(QWidget* owner);
    ~TGuiMergeUI() override;

    void ShowMessage(TMessageKind kind, const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool RetryOrCancel(const std::string& text) override;
    TMediumAnswer AskForMedium(const std::string& text) override;
    std::optional<std::filesystem::path> SelectFolder(const std::filesystem::path& start) override;
    void ShowProgress(const TCopyProgress& progress) override;
    void UpdateProgress(const TCopyProgress& progress) override;
    void HideProgress() override;
    void CloseProgress() override;

    TfrmCopyAnimation2* window() const { return m_window; }

private:
    QPointer<QWidget> m_owner;
    QPointer<TfrmCopyAnimation2> m_window;
};

// For a merge that runs on a runner's thread: every question and window change is put to `ui` on the
// runner's (the window's) thread, the merge waiting for the answer; the file-by-file progress is passed on
// without waiting, the latest state only, so that a fast copy does not flood the window's thread.
class TMergeUIOnThread : public TMediaMergeUI {
public:
    TMergeUIOnThread(TMediaMergeUI& ui, TWorkRunner& runner) : m_ui(ui), m_runner(runner) {}

    void ShowMessage(TMessageKind kind, const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool RetryOrCancel(const std::string& text) override;
    TMediumAnswer AskForMedium(const std::string& text) override;
    std::optional<std::filesystem::path> SelectFolder(const std::filesystem::path& start) override;
    void ShowProgress(const TCopyProgress& progress) override;
    void UpdateProgress(const TCopyProgress& progress) override;
    void HideProgress() override;
    void CloseProgress() override;

private:
    TMediaMergeUI& m_ui;
    TWorkRunner& m_runner;
    std::mutex m_mutex;
    TCopyProgress m_latest;
    bool m_updatePosted = false;
};

} // namespace veritan
