#include "framework/WorkRunner.h"

#include <QThread>

namespace veritan {

TWorkRunner::TWorkRunner(QObject* parent) : QObject(parent) {}

TWorkRunner::~TWorkRunner() {
    if (!m_thread)
        return;
    m_cancel.store(true);
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->abandoned = true;
    }
    m_channel->answered.notify_all();
    // The work ends at its next check; nothing it waits for is on this thread any more.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool TWorkRunner::start(std::function<void()> work) {
    if (m_thread)
        return false;
    m_cancel.store(false);
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->abandoned = false;
    }
    m_thread = QThread::create(std::move(work));
    m_thread->setObjectName(QStringLiteral("veritan-work"));
    connect(m_thread, &QThread::finished, this, &TWorkRunner::threadEnded, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

bool TWorkRunner::onOwnThread() const {
    return QThread::currentThread() == thread();
}

void TWorkRunner::postToOwnThread(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void TWorkRunner::threadEnded() {
    if (!m_thread)
        return;
    m_thread->wait(); // it has finished: this only joins it
    delete m_thread;
    m_thread = nullptr;
    Q_EMIT finished();
}

} // namespace veritan
