#pragma once
// Card pictures made on a pool of worker threads, one per core. The view says which rows it wants,
// visible ones first; a new wish replaces the old queue, so rows scrolled far away are never decoded.
// Results come back to the GUI thread by a queued signal.

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <deque>
#include <filesystem>
#include <vector>

namespace veritan::photoview {

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    ThumbnailLoader(QSize box, QObject* parent = nullptr);
    // Drops the queue and waits for the pictures being made.
    ~ThumbnailLoader() override;

    QSize box() const { return m_box; }

    // The files by row; clears the queue.
    void setFiles(std::vector<std::filesystem::path> files);
    // The rows to make, in order of need. Replaces every row still waiting.
    void setWanted(const std::vector<int>& rows);
    // Rows waiting or being made.
    int pending() const;
    // Blocks until nothing is waiting or being made (for tests and measurements).
    void waitForDone();

Q_SIGNALS:
    // `image` is null when the file could not be pictured.
    void pictureReady(int row, const QImage& image);

private:
    void work();

    QSize m_box;
    mutable QMutex m_mutex;
    std::vector<std::filesystem::path> m_files;
    std::deque<int> m_queue;
    std::vector<int> m_busyRows; // rows being made (never queued twice)
    int m_workers = 0;
    int m_generation = 0; // bumped by setFiles so that late results of old files are dropped
    QThreadPool m_pool;
};

} // namespace veritan::photoview
