#pragma once
// Decodes pictures for the preview off the GUI thread. Each request gets the next generation; a result
// arrives (queued, on the GUI thread) only when its request is still the newest one, and a request that
// was overtaken before a worker took it up is dropped without decoding. So arrowing through thousands
// of photographs decodes only the ones the user stops on, and the event loop never waits for a decoder.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace veritan::preview {

struct DecodedPicture {
    QImage image;          // upright (EXIF orientation applied); null on failure
    QSize sourceSize;      // upright size of the whole picture (or page)
    int pageCount = 1;     // TIFF pages
    int page = 0;
    QString error;         // Japanese, for the pane; empty on success
};

// Decodes one picture (or one TIFF page) at no more than `box` (aspect kept, never enlarged). Runs on
// any thread; the core's decoders and their limits do the work for JPEG, BMP and TIFF.
DecodedPicture decodePicture(const QString& path, QSize box, int page);

class TPictureDecoder : public QObject {
    Q_OBJECT
public:
    explicit TPictureDecoder(QObject* parent = nullptr);
    ~TPictureDecoder() override;

    // Starts decoding; returns the request's generation. Any earlier request is superseded.
    quint64 request(const QString& path, QSize box, int page = 0);
    // Supersedes every request without starting a new one.
    void cancel();
    quint64 generation() const { return m_generation->load(); }
    // Blocks until the workers are idle (tests and shutdown).
    void waitForDone();
    // Requests dropped unstarted and results dropped on arrival, for tests and benchmarks.
    int dropped() const { return m_dropped->load(); }

Q_SIGNALS:
    void decoded(quint64 generation, const veritan::preview::DecodedPicture& picture);

private:
    std::shared_ptr<std::atomic<quint64>> m_generation;
    std::shared_ptr<std::atomic<int>> m_dropped;
    QThreadPool m_pool;
};

} // namespace veritan::preview

Q_DECLARE_METATYPE(veritan::preview::DecodedPicture)
