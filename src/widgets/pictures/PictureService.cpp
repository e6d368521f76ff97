#include "pictures/PictureService.h"

#include "inspection/InspectData.h"
#include "thumbnails/ThumbNailMaker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef __linux__
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace veritan {

namespace fs = std::filesystem;

namespace {

constexpr qint64 kDefaultCacheBytes = 512LL * 1024 * 1024;

// The cache counts in kilobytes: QCache's costs are ints.
int costOf(const QImage& image) {
    return std::max(1, static_cast<int>(image.sizeInBytes() / 1024));
}

// In the layout of the window's own pixels, converted here on the worker: drawn as it is, a picture of
// three bytes a pixel would be converted again on the GUI thread every time a card is painted.
QImage forScreen(const QImage& image) {
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

} // namespace

TPictureService::TPictureService(int threads, QObject* parent) : QObject(parent) {
    qRegisterMetaType<TPictureResult>();
    m_cache.setMaxCost(static_cast<int>(kDefaultCacheBytes / 1024));
    m_scheduler.setSingleShot(true);
    m_scheduler.setInterval(0);
    connect(&m_scheduler, &QTimer::timeout, this, &TPictureService::schedule);
    startWorkers(threads);
}

TPictureService::~TPictureService() {
    stopWorkers();
}

TPictureService& TPictureService::instance() {
    // A child of the application object: its workers are stopped and joined when the application goes
    // away, before the static objects they might touch.
    static QPointer<TPictureService> service;
    if (!service)
        service = new TPictureService(0, QCoreApplication::instance());
    return *service;
}

void TPictureService::setGenerationProvider(std::function<std::uint64_t()> provider) {
    m_generation = std::move(provider);
}

std::uint64_t TPictureService::generation() const {
    if (m_generation)
        return m_generation();
    return HasInspectData() ? InspectData().Generation() : 0;
}

QString TPictureService::keyOf(const QString& path, QSize size) {
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) +
           QLatin1Char('|') + path;
}

QString TPictureService::flightKey(std::uint64_t generation, const QString& key) {
    // A file of the next deliverable is decoded again even while the same name of the last is in flight.
    return QString::number(generation) + QLatin1Char(':') + key;
}

void TPictureService::followGeneration() const {
    const std::uint64_t now = generation();
    if (now != m_cacheGeneration) {
        m_cache.clear();
        m_cacheGeneration = now;
    }
}

void TPictureService::setDecoder(Decoder decoder) {
    std::lock_guard lock(m_mutex);
    m_decoder = std::move(decoder);
}

// ---- requests ------------------------------------------------------------------------------------

void TPictureService::want(const void* client, std::vector<TPictureRequest> requests) {
    std::erase_if(m_clients, [client](const Client& c) { return c.id == client; });
    if (!requests.empty())
        m_clients.insert(m_clients.begin(), Client{client, std::move(requests)});
    if (!m_scheduler.isActive())
        m_scheduler.start();
}

void TPictureService::forget(const void* client) {
    want(client, {});
}

void TPictureService::schedule() {
    m_scheduler.stop();
    followGeneration();
    const std::uint64_t now = m_cacheGeneration;
    // The merged queue is built outside the lock: workers keep taking from the old one meanwhile.
    std::vector<Job> merged;
    QSet<QString> seen;
    QSet<QString> inFlight;
    {
        std::lock_guard lock(m_mutex);
        inFlight = m_inFlight;
    }
    if (now != 0)
        for (const Client& client : m_clients)
            for (const TPictureRequest& request : client.requests) {
                const QString path = QString::fromStdString(request.path);
                QString key = keyOf(path, request.size);
                if (m_cache.contains(key) || inFlight.contains(flightKey(now, key)) || seen.contains(key))
                    continue;
                seen.insert(key);
                merged.push_back({std::move(key), request.path, request.found, request.size, now});
            }
    {
        std::lock_guard lock(m_mutex);
        m_queue.swap(merged);
        m_next = 0;
    }
    m_wake.notify_all();
    // The old queue goes here, outside the lock.
}

// ---- the cache -----------------------------------------------------------------------------------

QImage TPictureService::cached(const QString& path, QSize size) const {
    followGeneration();
    if (const QImage* image = m_cache.object(keyOf(path, size)))
        return *image;
    return {};
}

void TPictureService::setCacheLimit(qint64 bytes) {
    m_cache.setMaxCost(static_cast<int>(std::clamp<qint64>(bytes / 1024, 1, INT_MAX)));
}

qint64 TPictureService::cachedBytes() const {
    return static_cast<qint64>(m_cache.totalCost()) * 1024;
}

void TPictureService::clearCache() {
    m_cache.clear();
}

// ---- workers -------------------------------------------------------------------------------------

void TPictureService::startWorkers(int n) {
    if (n <= 0)
        n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    m_stop = false;
    for (int i = 0; i < n; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

void TPictureService::stopWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
}

void TPictureService::setThreadCount(int n) {
    stopWorkers();
    startWorkers(n);
}

void TPictureService::setPaused(bool paused) {
    {
        std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_all();
}

std::size_t TPictureService::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size() - m_next;
}

std::size_t TPictureService::inFlightCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(m_inFlight.size());
}

std::size_t TPictureService::undeliveredCount() const {
    std::lock_guard lock(m_mutex);
    return m_done.size();
}

void TPictureService::workerLoop() {
#ifdef __linux__
    // Decoding is background work: it yields to the GUI thread (and to the painting threads the GUI thread
    // waits for), so scrolling and typing stay smooth while every core decodes. Ten steps below the thread
    // that started the workers, so that a program started at a lower priority keeps its decoders below its
    // window too; with nothing else to run, the workers still have every core.
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(nice + 10, 19));
#endif
    for (;;) {
        Job job;
        Decoder decode;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || (!m_paused && m_next < m_queue.size()); });
            if (m_stop)
                return;
            job = std::move(m_queue[m_next++]);
            decode = m_decoder;
            m_inFlight.insert(flightKey(job.generation, job.key));
        }
        Done done;
        done.key = job.key;
        done.path = QString::fromStdString(job.path);
        done.size = job.size;
        done.generation = job.generation;
        std::error_code ec;
        const fs::path path(job.path);
        if (!job.found || job.path.empty() || !fs::is_regular_file(path, ec)) {
            done.outcome = TPictureOutcome::Missing;
        } else if (decode) {
            done.picture = forScreen(decode(job.path, job.size));
            done.outcome = done.picture.isNull() ? TPictureOutcome::Failed : TPictureOutcome::Picture;
        } else {
            // The maker swallows every decoder failure (library errors never end the process).
            TThumbNailMaker maker;
            Bitmap bitmap;
            if (maker.MakeThumbnail(path, job.size.width(), bitmap, job.size.height()) && !bitmap.empty()) {
                done.outcome = TPictureOutcome::Picture;
                done.picture =
                    forScreen(QImage(bitmap.data(), bitmap.width(), bitmap.height(),
                                     static_cast<qsizetype>(bitmap.stride()), QImage::Format_RGB888));
            } else {
                done.outcome = TPictureOutcome::Failed;
            }
        }
        bool post = false;
        {
            std::lock_guard lock(m_mutex);
            m_done.push_back(std::move(done));
            post = !m_deliveryPosted;
            m_deliveryPosted = true;
        }
        // One queued call carries every result that finishes before the GUI thread gets to it.
        if (post)
            QMetaObject::invokeMethod(this, &TPictureService::deliver, Qt::QueuedConnection);
    }
}

void TPictureService::deliver() {
    std::vector<Done> done;
    {
        std::lock_guard lock(m_mutex);
        done.swap(m_done);
        m_deliveryPosted = false;
        for (const Done& d : done)
            m_inFlight.remove(flightKey(d.generation, d.key));
    }
    followGeneration();
    QList<TPictureResult> results;
    results.reserve(static_cast<qsizetype>(done.size()));
    for (Done& d : done) {
        // Asked for a deliverable that is closed now: its picture belongs to no view of this one.
        if (d.generation != m_cacheGeneration || d.generation == 0)
            continue;
        if (d.outcome == TPictureOutcome::Picture) {
            auto* image = new QImage(std::move(d.picture));
            const int cost = costOf(*image);
            m_cache.insert(d.key, image, cost);
        }
        results.push_back({d.path, d.size, d.outcome});
    }
    if (!results.isEmpty())
        Q_EMIT picturesArrived(results);
}

} // namespace veritan
