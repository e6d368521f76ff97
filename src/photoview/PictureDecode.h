#pragma once
// Pictures of photographs for the viewer, made with the core's decoders (DCT-scaled JPEG, BMP, TIFF)
// and turned upright as the camera recorded. Every function here is safe to call on a worker thread.

#include "thumbnails/Bitmap.h"
#include "thumbnails/ExifOrientation.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <filesystem>

namespace veritan::photoview {

// A copy of the core's bitmap.
QImage toImage(const Bitmap& bitmap);

// The image turned as the orientation says (1: unchanged).
QImage uprightImage(const QImage& image, ExifOrientation orientation);

// A card picture: the file's picture upright and centred in a white box of `box`. A null image when
// the file cannot be pictured or decoded.
QImage makeCardPicture(const std::filesystem::path& path, QSize box);

struct DisplayPicture {
    QImage image;      // upright; null when there is none
    QSize sourceSize;  // of the photograph, upright
    bool full = false; // image holds every pixel of the source
    QString error;     // why there is no image
};

// The picture for the large view: upright, fitted into `box` (upright) without exceeding the source's
// own size, decoded at the cheapest scale that covers it.
DisplayPicture decodeDisplayPicture(const std::filesystem::path& path, QSize box);

} // namespace veritan::photoview
