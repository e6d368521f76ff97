/*
 * Runs a pool of decode threads fed by a shared queue. The queue is rebuilt from the request lists
 * of every client each time a client calls want or forget. A worker takes the next entry under the
 * mutex, marks its path in flight, decodes without the lock and posts the outcome to the GUI
 * thread as a queued call to deliver. deliver clears the in-flight mark and stores the picture
 * only if the manager recorded with the job is still the current one.
 */
#include "thumbs/ThumbnailLoader.h"

#include "inspection/InspectData.h"
#include "thumbnails/ThumbNailMaker.h"
#include "thumbnails/ThumbNailManager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <system_error>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace veritan {

namespace fs = std::filesystem;

// What a worker hands to the GUI thread. outcome starts as Failed and is always overwritten with
// Missing or the decoder's answer.
struct TThumbnailLoader::Result {
    std::string path;
    TThumbNailManager* manager = nullptr;
    enum { Picture, Missing, Failed } outcome = Failed;
    Bitmap picture;
};

TThumbnailLoader::TThumbnailLoader(int threads, QObject* parent) : QObject(parent) {
    startWorkers(threads);
}

TThumbnailLoader::~TThumbnailLoader() {
    stopWorkers();
}

TThumbnailLoader& TThumbnailLoader::instance() {
    // A child of the application object: its workers are stopped and joined when the application
    // goes away, before the static objects they might touch.
    static QPointer<TThumbnailLoader> loader;
    if (!loader)
        loader = new TThumbnailLoader(0, QCoreApplication::instance());
    return *loader;
}

TThumbNailManager* TThumbnailLoader::currentManager() const {
    if (m_provider)
        return m_provider();
    // Without a provider the cache comes from the open inspection data. With none open this is
    // null, and deliver then drops every result.
    return HasInspectData() ? &InspectData().ThumbNailManager() : nullptr;
}

void TThumbnailLoader::startWorkers(int n) {
    // hardware_concurrency may report 0, so std::max keeps at least one worker.
    if (n <= 0)
        n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Cleared here so that a pool restarted after stopWorkers does not exit at once.
    m_stop = false;
    for (int i = 0; i < n; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

void TThumbnailLoader::stopWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
}

void TThumbnailLoader::setThreadCount(int n) {
    stopWorkers();
    startWorkers(n);
}

void TThumbnailLoader::setPaused(bool paused) {
    {
        std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_all();
}

std::size_t TThumbnailLoader::pendingCount() const {
    std::lock_guard lock(m_mutex);
    // Entries before m_next were already taken by workers; the queue is only compacted when it is
    // rebuilt.
    return m_queue.size() - m_next;
}

std::size_t TThumbnailLoader::inFlightCount() const {
    std::lock_guard lock(m_mutex);
    return m_inFlight.size();
}

void TThumbnailLoader::want(const void* client, std::vector<TThumbJob> jobs, TThumbNailManager* manager) {
    {
        std::lock_guard lock(m_mutex);
        // Removing the old entry first makes a repeated call replace the client's jobs rather than
        // add to them. An empty job list or a null manager leaves the client removed, which forget
        // relies on.
        std::erase_if(m_clients, [client](const Client& c) { return c.id == client; });
        if (!jobs.empty() && manager) {
            Client entry{client, {}};
            entry.jobs.reserve(jobs.size());
            for (auto& job : jobs)
                entry.jobs.push_back({std::move(job), manager});
            // The view that asked last is the one the user is looking at.
            m_clients.insert(m_clients.begin(), std::move(entry));
        }
        rebuildQueueLocked();
    }
    m_wake.notify_all();
}

void TThumbnailLoader::forget(const void* client) {
    want(client, {}, nullptr);
}

void TThumbnailLoader::rebuildQueueLocked() {
    m_queue.clear();
    m_next = 0;
    // Holds views into paths owned by m_clients, which does not change while this runs. A path
    // wanted twice keeps the newer client's position: clients B (newest) [x, y] and A [y, z] give
    // the queue x, y, z.
    std::unordered_set<std::string_view> seen;
    for (const Client& client : m_clients)
        for (const Queued& q : client.jobs)
            if (!m_inFlight.count(q.job.path) && seen.insert(q.job.path).second)
                m_queue.push_back(q);
}

void TThumbnailLoader::workerLoop() {
#ifdef __linux__
    // Decoding yields to the GUI thread, so scrolling and typing stay smooth while every core decodes.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 4);
#endif
    for (;;) {
        Queued queued;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || (!m_paused && m_next < m_queue.size()); });
            if (m_stop)
                return;
            queued = std::move(m_queue[m_next++]);
            m_inFlight.insert(queued.job.path);
        }
        auto result = std::make_shared<Result>();
        result->path = queued.job.path;
        result->manager = queued.manager;
        std::error_code ec;
        const fs::path path(queued.job.path);
        // A job not found on the medium, an empty path, or a path that is not a regular file
        // counts as Missing without decoding. A failed check, reported in ec, counts the same.
        if (!queued.job.found || queued.job.path.empty() || !fs::is_regular_file(path, ec)) {
            result->outcome = Result::Missing;
        } else {
            // The maker swallows every decoder failure (library errors never end the process).
            TThumbNailMaker maker;
            result->outcome = maker.MakeThumbnail(path, kWidth, result->picture, kHeight) ? Result::Picture
                                                                                          : Result::Failed;
        }
        // The shared pointer keeps the result alive until the queued call runs on this object's
        // thread.
        QMetaObject::invokeMethod(
            this, [this, result] { deliver(*result); }, Qt::QueuedConnection);
    }
}

void TThumbnailLoader::deliver(Result& result) {
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the manager check, so a dropped result still frees its path for a later
        // want.
        m_inFlight.erase(result.path);
    }
    TThumbNailManager* manager = currentManager();
    if (!manager || manager != result.manager)
        return; // the deliverable it was made for is closed
    const QString path = QString::fromStdString(result.path);
    switch (result.outcome) {
    case Result::Picture:
        manager->StorePicture(fs::path(result.path), std::move(result.picture));
        Q_EMIT pictureStored(path);
        break;
    case Result::Missing:
        Q_EMIT pictureMissing(path);
        break;
    case Result::Failed:
        Q_EMIT pictureFailed(path);
        break;
    }
}

} // namespace veritan
