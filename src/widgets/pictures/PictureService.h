#pragma once
// The one provider of pictures for every view of a deliverable (thumbnail grids, the file information
// view, the relation view, the photo viewer's strip). Views say which files they want, most wanted first;
// a scheduling timer merges the wishes of all views once per event-loop turn into one queue, the files no
// view wants any more are dropped before a worker starts them, and a pool of worker threads decodes the
// rest. Results come back to the GUI thread in batches; each carries the generation of the deliverable it
// was asked for and is dropped on arrival when another deliverable was opened meanwhile, so a picture of
// an earlier disc never shows under the same file name on the next. Pictures are kept in a cache bounded
// in memory; the GUI thread never waits for a decode.

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <QSet>
#include <vector>

namespace veritan {

// One picture a view asks for: the file, whether it was found on the medium, and the box it is fitted in.
struct TPictureRequest {
    std::string path;
    bool found = false;
    QSize size{120, 85};
};

enum class TPictureOutcome {
    Picture, // the picture is in the cache now
    Missing, // the file is not on the medium now
    Failed,  // the file cannot be decoded (corrupt, unsupported)
};

// One finished request, as a view is told of it.
struct TPictureResult {
    QString path;
    QSize size;
    TPictureOutcome outcome = TPictureOutcome::Failed;
};

class TPictureService : public QObject {
    Q_OBJECT
public:
    // The box of a card's picture.
    static constexpr int kCardWidth = 120;
    static constexpr int kCardHeight = 85;

    // threads <= 0: one per core.
    explicit TPictureService(int threads = 0, QObject* parent = nullptr);
    ~TPictureService() override;

    // The service of the program's views (a child of the application object).
    static TPictureService& instance();

    // The generation of the open deliverable: every request is stamped with it and every result checked
    // against it on arrival. By default the open inspection data's; replaceable for tests and benchmarks.
    // Generation 0 means that nothing is open: nothing is decoded.
    void setGenerationProvider(std::function<std::uint64_t()> provider);
    std::uint64_t generation() const;

    // How a worker makes the picture of a file in a box; a null image when it cannot. By default the card
    // picture of the thumbnail views (the file's picture fitted in a white box). Called on worker threads;
    // set it before the first request.
    using Decoder = std::function<QImage(const std::string& path, QSize box)>;
    void setDecoder(Decoder decoder);

    // Replaces what `client` wants, most wanted first. The wishes of all clients are merged at the next
    // turn of the event loop (or by schedule()); the client that asked last comes first.
    void want(const void* client, std::vector<TPictureRequest> requests);
    // The client wants nothing any more (a view that empties, hides or goes away).
    void forget(const void* client);
    // Merges the wishes now instead of at the next turn of the event loop.
    void schedule();

    // The cached picture of a file in a box of `size`, for the open deliverable; a null image when there is
    // none. Never decodes.
    QImage cached(const QString& path, QSize size = {kCardWidth, kCardHeight}) const;
    QImage cached(const std::string& path, QSize size = {kCardWidth, kCardHeight}) const {
        return cached(QString::fromStdString(path), size);
    }
    // The cache's bound in bytes (the least recently used pictures go first); 512 MB by default.
    void setCacheLimit(qint64 bytes);
    qint64 cachedBytes() const;
    // Empties the cache (pictures being decoded still arrive).
    void clearCache();

    // Restarts the pool with n workers (n <= 0: one per core); waits for running decodes to finish.
    void setThreadCount(int n);
    int threadCount() const { return static_cast<int>(m_workers.size()); }
    // While paused, workers start no new decode (a running one finishes).
    void setPaused(bool paused);
    // Requests waiting for a worker.
    std::size_t pendingCount() const;
    // Requests started by a worker whose result the GUI thread has not taken yet.
    std::size_t inFlightCount() const;
    // Results finished by a worker that wait for the next delivery to the GUI thread.
    std::size_t undeliveredCount() const;

Q_SIGNALS:
    // A batch of finished requests of the open deliverable, in the order they finished.
    void picturesArrived(const QList<TPictureResult>& results);

private:
    struct Job {
        QString key;
        std::string path;
        bool found = false;
        QSize size;
        std::uint64_t generation = 0;
    };
    struct Done {
        QString key;
        QString path;
        QSize size;
        std::uint64_t generation = 0;
        TPictureOutcome outcome = TPictureOutcome::Failed;
        QImage picture;
    };
    struct Client {
        const void* id = nullptr;
        std::vector<TPictureRequest> requests;
    };

    static QString keyOf(const QString& path, QSize size);
    static QString flightKey(std::uint64_t generation, const QString& key);
    void startWorkers(int n);
    void stopWorkers();
    void workerLoop();
    void deliver();
    // Empties the cache when the open deliverable is not the one its pictures were made for.
    void followGeneration() const;

    std::function<std::uint64_t()> m_generation;
    std::vector<Client> m_clients; // GUI thread only; the most recent wish first
    QTimer m_scheduler;

    mutable QCache<QString, QImage> m_cache;
    mutable std::uint64_t m_cacheGeneration = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_paused = false;
    std::vector<std::thread> m_workers;
    std::vector<Job> m_queue; // merged, most wanted first
    std::size_t m_next = 0;   // first entry of m_queue not taken yet
    QSet<QString> m_inFlight; // flightKey(generation, key) of the requests being decoded
    std::vector<Done> m_done;
    Decoder m_decoder;
    bool m_deliveryPosted = false;
};

} // namespace veritan

Q_DECLARE_METATYPE(veritan::TPictureResult)
