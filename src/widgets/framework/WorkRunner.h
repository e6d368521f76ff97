#pragma once
// Runs one long piece of work (a deliverable's read, a merge of media) on a thread of its own while the
// window goes on.
// The work reports through the runner's signals, which arrive queued on the window's thread; a question
// that only the user can answer is put to the window's thread and the work waits for the answer. The
// window never waits for the work: it learns of the end through finished().

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QThread;

namespace veritan {

class TWorkRunner : public QObject {
    Q_OBJECT
public:
    explicit TWorkRunner(QObject* parent = nullptr);
    // Stops work still running and waits for its thread: every question pending gets its fallback
    // answer, so the work cannot be left waiting for a window that is gone.
    ~TWorkRunner() override;

    // Starts work on a new thread. False (and nothing started) while earlier work still runs.
    bool start(std::function<void()> work);
    bool running() const { return m_thread != nullptr; }

    // Asks the work to stop; it polls cancelFlag() and ends at its next check.
    void requestStop() { m_cancel.store(true); }
    const std::atomic<bool>* cancelFlag() const { return &m_cancel; }
    bool stopRequested() const { return m_cancel.load(); }

    // Called by the work: runs question on the runner's (the window's) thread and returns its answer;
    // fallback when the runner goes away first. An exception of the question is thrown here. Called on
    // the runner's own thread, the question simply runs.
    template <class R> R ask(std::function<R()> question, R fallback);

    // Runs call on the runner's thread without waiting (queued after everything posted or asked before).
    void post(std::function<void()> call) { postToOwnThread(std::move(call)); }

    // Called by the work: progress, each delivered queued to the window's thread.
    void reportMaximum(int steps) { Q_EMIT maximumChanged(steps); }
    void reportFolder(const QString& name) { Q_EMIT folderChanged(name); }
    void reportPosition(int position) { Q_EMIT positionChanged(position); }

Q_SIGNALS:
    void maximumChanged(int steps);
    void folderChanged(const QString& displayName);
    void positionChanged(int position);
    // The work has ended and its thread is gone; emitted on the runner's thread.
    void finished();

private:
    struct Channel {
        std::mutex mutex;
        std::condition_variable answered;
        bool abandoned = false;
    };
    bool onOwnThread() const;
    void postToOwnThread(std::function<void()> call);
    void threadEnded();

    std::shared_ptr<Channel> m_channel = std::make_shared<Channel>();
    std::atomic<bool> m_cancel{false};
    QThread* m_thread = nullptr;
};

template <class R> R TWorkRunner::ask(std::function<R()> question, R fallback) {
    if (onOwnThread())
        return question();
    struct Answer {
        std::optional<R> value;
        std::exception_ptr error;
        bool done = false;
    };
    auto channel = m_channel;
    auto answer = std::make_shared<Answer>();
    postToOwnThread([channel, answer, question = std::move(question)] {
        std::optional<R> value;
        std::exception_ptr error;
        try {
            value.emplace(question());
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(channel->mutex);
        answer->value = std::move(value);
        answer->error = error;
        answer->done = true;
        channel->answered.notify_all();
    });
    std::unique_lock lock(channel->mutex);
    channel->answered.wait(lock, [&] { return answer->done || channel->abandoned; });
    if (!answer->done)
        return fallback;
    if (answer->error)
        std::rethrow_exception(answer->error);
    return std::move(*answer->value);
}

} // namespace veritan
