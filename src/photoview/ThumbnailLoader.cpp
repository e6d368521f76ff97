/*
 * Makes card pictures on worker threads that share one queue of rows under m_mutex. setWanted
 * refills the queue and starts only as many workers as are missing; each worker takes rows until
 * the queue is empty, then lowers m_workers and ends. A generation number, read when a row is
 * taken and compared after decoding, drops results for files that setFiles replaced meanwhile.
 */
#include "ThumbnailLoader.h"

#include "PictureDecode.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>

namespace veritan::photoview {

ThumbnailLoader::ThumbnailLoader(QSize box, QObject* parent) : QObject(parent), m_box(box) {
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        QMutexLocker lock(&m_mutex);
        // Emptying the queue makes every worker end after its current row, so waitForDone only
        // waits for those.
        m_queue.clear();
    }
    m_pool.waitForDone();
}

void ThumbnailLoader::setFiles(std::vector<std::filesystem::path> files) {
    QMutexLocker lock(&m_mutex);
    m_files = std::move(files);
    m_queue.clear();
    ++m_generation;
}

void ThumbnailLoader::setWanted(const std::vector<int>& rows) {
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    for (int row : rows)
        if (std::find(m_busyRows.begin(), m_busyRows.end(), row) == m_busyRows.end())
            m_queue.push_back(row);
    // Example: with 8 threads, 3 rows queued and 1 worker running, 2 more workers are started.
    const int want = std::min<int>(m_pool.maxThreadCount(), static_cast<int>(m_queue.size()));
    while (m_workers < want) {
        ++m_workers;
        m_pool.start([this] { work(); });
    }
}

int ThumbnailLoader::pending() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_queue.size() + m_busyRows.size());
}

void ThumbnailLoader::waitForDone() {
    m_pool.waitForDone();
}

void ThumbnailLoader::work() {
    for (;;) {
        int row = -1;
        int generation = 0;
        std::filesystem::path file;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_queue.empty() && row < 0) {
                const int candidate = m_queue.front();
                m_queue.pop_front();
                // Rows outside the current file list, such as after setFiles shrank it, are
                // dropped without decoding.
                if (candidate >= 0 && candidate < static_cast<int>(m_files.size()))
                    row = candidate;
            }
            if (row < 0) {
                --m_workers;
                return;
            }
            file = m_files[static_cast<size_t>(row)];
            generation = m_generation;
            m_busyRows.push_back(row);
        }
        // An empty path still reports its row, with a null image.
        QImage image = file.empty() ? QImage() : makeCardPicture(file, m_box);
        QMutexLocker lock(&m_mutex);
        std::erase(m_busyRows, row);
        // Emitted while holding the lock so that setFiles cannot slip in between the check and the
        // signal; the receiver lives on the GUI thread, so the call only queues the result.
        if (generation == m_generation)
            Q_EMIT pictureReady(row, image);
    }
}

} // namespace veritan::photoview
