/*
 * Turns a picture file into a QImage no larger than a requested box, and runs that work on a
 * two-thread pool so the GUI thread only receives finished results. decodePicture picks a decoder
 * by extension. JPEG, BMP and TIFF go through the core's sources into a Bitmap, which is then
 * copied into an RGB888 QImage; everything else goes to QImageReader. A failure inside
 * decodePicture comes back as a Japanese message in DecodedPicture::error, and exceptions are
 * caught there. TPictureDecoder::request bumps a shared generation counter and queues one task.
 * The task compares its captured generation with the counter before decoding, after decoding and
 * again on the GUI thread, and emits decoded only if it still matches.
 */
#include "preview/PictureDecoder.h"

#include "base/FileUtil.h"
#include "thumbnails/Bitmap.h"
#include "thumbnails/DibSource.h"
#include "thumbnails/ExifOrientation.h"
#include "thumbnails/JpegSource.h"
#include "thumbnails/PictureLoader.h"
#include "thumbnails/TiffGraphic.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace veritan::preview {

namespace {

// The size that fits `source` into `box` with its aspect kept, never larger than the source.
QSize fitted(QSize source, QSize box) {
    // An empty or invalid source gives an invalid size, which callers treat as unreadable. An
    // empty box means no limit.
    if (source.isEmpty())
        return {};
    if (box.isEmpty() || (source.width() <= box.width() && source.height() <= box.height()))
        return source;
    // Example: 4000×3000 into 800×800 scales to 800×600.
    QSize s = source.scaled(box, Qt::KeepAspectRatio);
    // A very thin source can round one side to zero, for example 10000×1 into 100×100 gives 100×0.
    // Raising it to 1 keeps the target non-empty, so the callers' isEmpty check only catches bad
    // sources.
    return s.expandedTo(QSize(1, 1));
}

// Copies width*3 bytes per row straight into each RGB888 scanline, so each Bitmap row must hold
// three bytes per pixel in the same channel order.
QImage toImage(const Bitmap& bitmap) {
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGB888);
    for (int y = 0; y < bitmap.height(); ++y)
        std::copy_n(bitmap.row(y), static_cast<size_t>(bitmap.width()) * 3, image.scanLine(y));
    return image;
}

// Maps the EXIF orientation values: 2 and 4 are plain mirrors, 3, 6 and 8 are plain rotations, 5
// and 7 mirror horizontally and then rotate. Any other value, including 1, returns the image
// untouched.
QImage upright(const QImage& image, ExifOrientation o) {
    QTransform t;
    switch (o) {
    case 2: return image.mirrored(true, false);
    case 3: t.rotate(180); break;
    case 4: return image.mirrored(false, true);
    case 5: return image.mirrored(true, false).transformed(QTransform().rotate(270));
    case 6: t.rotate(90); break;
    case 7: return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8: t.rotate(270); break;
    default: return image;
    }
    return image.transformed(t);
}

const QString kCannotRead = QStringLiteral("この画像は表示できません（壊れているか、対応していない形式です）。");
const QString kTooLarge = QStringLiteral("この画像は大きすぎるため表示できません。");

// Decides "too large" versus "cannot read" only by whether the decoder's error text contains
// "limit"; the source argument itself is not consulted.
template <class Source>
bool sizeBeyondLimits(const Source&, const std::string& error) {
    return error.find("limit") != std::string::npos;
}

} // namespace

DecodedPicture decodePicture(const QString& path, QSize box, int page) {
    DecodedPicture out;
    out.page = page;
    // The core decoders take a filesystem path, built here from the UTF-8 form of the Qt string.
    const std::filesystem::path fsPath = pathFromUtf8(path.toStdString());
    const QString ext = QFileInfo(path).suffix().toLower();
    try {
        // JPEG is decoded in stored orientation and turned upright afterwards. When the
        // orientation swaps sides, the box is transposed first, so the upright result still fits.
        // Example: box 800×600, stored 4000×3000, orientation 6 gives storedBox 600×800 and target
        // 600×450, which becomes 450×600 after rotation.
        if (ext == "jpg" || ext == "jpeg" || ext == "jpe") {
            const ExifOrientation o = readExifOrientation(fsPath);
            const bool swap = orientationSwapsSides(o);
            JpegSource source;
            if (!source.open(fsPath)) {
                out.error = sizeBeyondLimits(source, source.error()) ? kTooLarge : kCannotRead;
                return out;
            }
            const QSize stored(source.width(), source.height());
            const QSize storedBox = swap ? box.transposed() : box;
            const QSize target = fitted(stored, storedBox);
            if (target.isEmpty()) {
                out.error = kCannotRead;
                return out;
            }
            // The same denominator goes to scaledSize and to decode, so the resampler's declared
            // input size matches the rows the decoder produces at that reduced scale.
            const int denom = jpegScaleDenominator(stored.width(), stored.height(), target.width(), target.height());
            const Size scaled = source.scaledSize(denom);
            Bitmap bitmap(target.width(), target.height());
            RowResampler sink(scaled.width, scaled.height, bitmap, {0, 0, target.width(), target.height()});
            if (!source.decode(denom, sink)) {
                out.error = kCannotRead;
                return out;
            }
            out.image = upright(toImage(bitmap), o);
            // sourceSize is reported upright, matching the image, so a swapped 4000×3000 is
            // reported as 3000×4000.
            out.sourceSize = swap ? stored.transposed() : stored;
        } else if (ext == "bmp") {
            BmpSource source;
            if (!source.open(fsPath)) {
                out.error = sizeBeyondLimits(source, source.error()) ? kTooLarge : kCannotRead;
                return out;
            }
            // A negative BMP height marks a top-down file, so only its magnitude is the picture's
            // height.
            const QSize stored(source.width(), std::abs(source.height()));
            const QSize target = fitted(stored, box);
            if (target.isEmpty()) {
                out.error = kCannotRead;
                return out;
            }
            Bitmap bitmap(target.width(), target.height());
            RowResampler sink(stored.width(), stored.height(), bitmap, {0, 0, target.width(), target.height()});
            if (!source.decode(sink)) {
                out.error = kCannotRead;
                return out;
            }
            out.image = toImage(bitmap);
            out.sourceSize = stored;
        } else if (ext == "tif" || ext == "tiff") {
            TGraphicTIFF tiff;
            if (!tiff.loadFromFile(fsPath) || tiff.empty()) {
                out.error = sizeBeyondLimits(tiff, tiff.error()) ? kTooLarge : kCannotRead;
                return out;
            }
            // The requested page is clamped into the file's pages; for example, page 7 of a
            // three-page TIFF becomes page 2. The page actually used is returned, so the caller
            // can correct its page control.
            out.pageCount = tiff.imageCount();
            out.page = std::clamp(page, 0, out.pageCount - 1);
            const Size size = tiff.imageSizes()[static_cast<size_t>(out.page)];
            const QSize stored(size.width, size.height);
            const QSize target = fitted(stored, box);
            if (target.isEmpty()) {
                out.error = kCannotRead;
                return out;
            }
            Bitmap bitmap(target.width(), target.height());
            if (!tiff.drawImage(out.page, bitmap, {0, 0, target.width(), target.height()})) {
                out.error = sizeBeyondLimits(tiff, tiff.error()) ? kTooLarge : kCannotRead;
                return out;
            }
            out.image = toImage(bitmap);
            out.sourceSize = stored;
        } else {
            // PNG and GIF: Qt's readers, within a memory bound and scaled while reading.
            QImageReader reader(path);
            // The allocation limit is in megabytes. Auto-transform applies the file's own
            // orientation metadata, so the result comes back upright as with JPEG.
            reader.setAllocationLimit(256);
            reader.setAutoTransform(true);
            const QSize stored = reader.size();
            // Rejects pictures above 600·2^20 = 629,145,600 pixels before any pixel data is read.
            // An unknown size (invalid) skips this check and the scaling below.
            if (stored.isValid() && qint64(stored.width()) * stored.height() > (qint64(600) << 20)) {
                out.error = kTooLarge;
                return out;
            }
            const QSize target = fitted(stored, box);
            // Scaled reading is asked for only when the picture is larger than the box; otherwise
            // the reader decodes at full size.
            if (target.isValid() && target != stored)
                reader.setScaledSize(target);
            out.image = reader.read();
            if (out.image.isNull()) {
                out.error = kCannotRead;
                return out;
            }
            // When the reader could not report a size up front, the decoded image's own size is
            // used instead.
            out.sourceSize = stored.isValid() ? stored : out.image.size();
        }
    } catch (const std::exception&) {
        // Any decoder exception becomes an ordinary "cannot read" result, with no partial image
        // left behind.
        out.image = {};
        out.error = kCannotRead;
    }
    return out;
}

// The counters are held by shared_ptr so that pool tasks and queued GUI lambdas can still read and
// bump them after the decoder object is gone.
TPictureDecoder::TPictureDecoder(QObject* parent)
    : QObject(parent), m_generation(std::make_shared<std::atomic<quint64>>(0)),
      m_dropped(std::make_shared<std::atomic<int>>(0)) {
    // Registration lets DecodedPicture travel through queued signal connections.
    qRegisterMetaType<veritan::preview::DecodedPicture>();
    // Two workers: one decodes the picture the user stopped on while the other finishes one that is
    // already outdated.
    m_pool.setMaxThreadCount(2);
    // Below the GUI thread, so that a busy machine takes time from the decoders, not from the window.
    m_pool.setThreadPriority(QThread::LowPriority);
}

// Bumping the generation makes a running task discard its result. clear drops tasks not yet
// started, and waitForDone keeps the pool's threads from outliving this object.
TPictureDecoder::~TPictureDecoder() {
    cancel();
    m_pool.clear();
    m_pool.waitForDone();
}

quint64 TPictureDecoder::request(const QString& path, QSize box, int page) {
    // Pre-increment, so the first request gets generation 1 and no request ever gets 0.
    const quint64 generation = ++*m_generation;
    // Requests still queued are outdated now: take them out before they start.
    m_pool.clear();
    // The QPointer lets the GUI-side lambda notice that the decoder was destroyed while a decode
    // was in flight.
    QPointer<TPictureDecoder> self(this);
    auto current = m_generation;
    auto dropped = m_dropped;
    m_pool.start([self, current, dropped, generation, path, box, page] {
        // Checked before the costly decode, so a task that starts after being overtaken does no
        // work.
        if (current->load() != generation) {
            ++*dropped;
            return;
        }
        DecodedPicture picture = decodePicture(path, box, page);
        // Checked again after decoding, so a stale result is not even posted to the GUI thread.
        if (current->load() != generation) {
            ++*dropped;
            return;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, current, dropped, generation, picture = std::move(picture)] {
                if (!self)
                    return;
                // The final check runs on the GUI thread, after every request or cancel made there
                // before this event was delivered.
                if (current->load() != generation) {
                    ++*dropped;
                    return;
                }
                Q_EMIT self->decoded(generation, picture);
            },
            Qt::QueuedConnection);
    });
    return generation;
}

// Only bumps the generation and empties the queue; a task already decoding finishes, but its
// result is dropped at the next check.
void TPictureDecoder::cancel() {
    ++*m_generation;
    m_pool.clear();
}

void TPictureDecoder::waitForDone() {
    m_pool.waitForDone();
}

} // namespace veritan::preview
