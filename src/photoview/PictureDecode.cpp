/*
 * Turns photograph files into upright QImages for the cards and the large view. Each function
 * reads the EXIF orientation, transposes the box when that orientation swaps sides, decodes with
 * the core's loaders, copies the bitmap into a QImage, then mirrors and rotates it upright.
 * decodeDisplayPicture also reports the upright source size and whether every source pixel is
 * present, and turns decoder exceptions into an error text.
 */
#include "PictureDecode.h"

#include "thumbnails/GraphicFormats.h"
#include "thumbnails/PictureLoader.h"
#include "thumbnails/ThumbNailMaker.h"

#include <QTransform>

namespace veritan::photoview {

namespace {

// Files of any other format, or of none recognised, count as orientation 1 and are left as stored.
ExifOrientation orientationOf(const std::filesystem::path& path) {
    const GraphicFormat* format = findGraphicFormat(path);
    return format && format->graphicClass == GraphicClass::Jpeg ? readExifOrientation(path) : 1;
}

QSize swapped(QSize s, bool swap) {
    return swap ? s.transposed() : s;
}

// The loader's size for the box, or the source's own size when the source fits in the box.
QSize fittedSize(QSize source, QSize box) {
    // Example: an 800×600 source in a 1920×1080 box stays 800×600, so the large view never
    // enlarges it.
    if (source.width() <= box.width() && source.height() <= box.height())
        return source;
    const Size s = finalPictureSize(source.width(), source.height(), box.width(), box.height());
    return {s.width, s.height};
}

} // namespace

QImage toImage(const Bitmap& bitmap) {
    if (bitmap.empty())
        return {};
    // The QImage only wraps the bitmap's buffer, so copy() gives it its own pixels before the
    // bitmap is freed; rows are read with the bitmap's stride as 3-byte RGB.
    return QImage(bitmap.data(), bitmap.width(), bitmap.height(), static_cast<qsizetype>(bitmap.stride()),
                  QImage::Format_RGB888)
        .copy();
}

QImage uprightImage(const QImage& image, ExifOrientation orientation) {
    if (image.isNull())
        return image;
    const bool mirror = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
    int degrees = 0;
    switch (orientation) {
    case 3:
    case 4:
        degrees = 180;
        break;
    case 6:
    case 7:
        degrees = 90;
        break;
    case 5:
    case 8:
        degrees = 270;
        break;
    default:
        break;
    }
    // Mirroring comes before rotation: orientation 7 is flipped left to right, then turned 90
    // degrees; 6 is only turned.
    QImage out = mirror ? image.mirrored(true, false) : image;
    if (degrees != 0)
        out = out.transformed(QTransform().rotate(degrees));
    return out;
}

QImage makeCardPicture(const std::filesystem::path& path, QSize box) {
    const ExifOrientation orientation = orientationOf(path);
    const QSize stored = swapped(box, orientationSwapsSides(orientation));
    Bitmap target;
    TThumbNailMaker maker;
    if (!maker.MakeThumbnail(path, stored.width(), target, stored.height()))
        return {};
    return uprightImage(toImage(target), orientation);
}

DisplayPicture decodeDisplayPicture(const std::filesystem::path& path, QSize box) {
    DisplayPicture result;
    const ExifOrientation orientation = orientationOf(path);
    const bool swap = orientationSwapsSides(orientation);
    // The box is at least 1×1, so a collapsed view still asks the loader for a real size, and it
    // is transposed so that the loader fits the stored, unrotated pixels.
    const QSize storedBox = swapped(box.expandedTo(QSize(1, 1)), swap);
    try {
        PictureLoadInfo info;
        Bitmap picture = loadPicture(path, storedBox.width(), storedBox.height(), &info);
        const QSize source(info.source.width, info.source.height);
        if (picture.empty() || source.isEmpty()) {
            result.error = QStringLiteral("ファイルを読み込めません。");
            return result;
        }
        // The loader fills the box; a source smaller than it is decoded again at its own size, so
        // that the view never shows pixels that the photograph does not have.
        const QSize wanted = fittedSize(source, storedBox);
        if (wanted != QSize(picture.width(), picture.height()))
            picture = loadPicture(path, wanted.width(), wanted.height(), &info);
        result.image = uprightImage(toImage(picture), orientation);
        result.sourceSize = swapped(source, swap);
        // A source that had to be shrunk into the box is not full, even though the picture fills
        // the box.
        result.full = wanted == source;
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace veritan::photoview
