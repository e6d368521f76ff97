#pragma once
// Decoding thumbnails away from the GUI thread. Views say which files they want, most wanted first (the
// cards on screen, then those near them); a pool of worker threads, one per core, takes the most wanted
// file not yet started. A file no view wants any more before its turn is never decoded. Finished
// pictures come back to the GUI thread through queued calls and go into the shared cache of the open
// deliverable; the GUI thread never waits for a decode.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace veritan {

class TThumbNailManager;

// One picture a view asks for: the file's path (the cache key) and whether it was found on the medium.
struct TThumbJob {
    std::string path;
    int mediaNo = -1;
    bool found = false;
};

class TThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // threads <= 0: one per core.
    explicit TThumbnailLoader(int threads = 0, QObject* parent = nullptr);
    ~TThumbnailLoader() override;

    // The loader of the program's views.
    static TThumbnailLoader& instance();

    // Picture size of the cards.
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 85;

    // Replaces what `client` wants, most wanted first. Jobs no client wants any more are dropped unless
    // a worker has started them already. Results are kept in `manager`'s cache.
    void want(const void* client, std::vector<TThumbJob> jobs, TThumbNailManager* manager);
    // The client wants nothing any more (a view that empties or goes away).
    void forget(const void* client);

    // Restarts the pool with n workers (n <= 0: one per core); waits for running decodes to finish.
    void setThreadCount(int n);
    int threadCount() const { return static_cast<int>(m_workers.size()); }
    // While paused, workers start no new decode (a running one finishes).
    void setPaused(bool paused);
    // Jobs waiting for a worker.
    std::size_t pendingCount() const;
    // Jobs handed to a worker whose result the GUI thread has not taken yet.
    std::size_t inFlightCount() const;

    // Where results go: the cache of the open deliverable. A result that arrives after that deliverable
    // was closed is thrown away. Replaceable for tests and benchmarks.
    void setManagerProvider(std::function<TThumbNailManager*()> provider) {
        m_provider = std::move(provider);
    }
    TThumbNailManager* currentManager() const;

Q_SIGNALS:
    // The picture of the path is in the cache now.
    void pictureStored(const QString& path);
    // The file is not on the medium now: its card shows the earlier picture or the placeholder.
    void pictureMissing(const QString& path);
    // The file cannot be decoded (corrupt, unsupported): its card shows the file's icon.
    void pictureFailed(const QString& path);

private:
    struct Queued {
        TThumbJob job;
        TThumbNailManager* manager = nullptr;
    };
    struct Client {
        const void* id = nullptr;
        std::vector<Queued> jobs;
    };
    struct Result;

    void startWorkers(int n);
    void stopWorkers();
    void workerLoop();
    void rebuildQueueLocked();
    void deliver(Result& result);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_paused = false;
    std::vector<std::thread> m_workers;
    std::vector<Client> m_clients; // the most recent want first
    std::vector<Queued> m_queue;   // merged, most wanted first
    std::size_t m_next = 0;        // first entry of m_queue not taken yet
    std::unordered_set<std::string> m_inFlight;
    std::function<TThumbNailManager*()> m_provider;
};

} // namespace veritan
