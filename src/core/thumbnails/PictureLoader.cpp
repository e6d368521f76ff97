/*
 * Turns an image file into a picture sized for a box. A JPEG is decoded at a power-of-two scale.
 * Bitmaps and JPEGs pass through one intermediate bitmap filled by a RowResampler. Icons and TIFF
 * images shrink through steps of at most 16 times before the final stretch. loadPicture picks the
 * path by the extension's format, records each chosen size in PictureLoadInfo and throws
 * EPictureError for anything that cannot be pictured.
 */
#include "thumbnails/PictureLoader.h"

#include "thumbnails/DibSource.h"
#include "thumbnails/JpegSource.h"
#include "thumbnails/TiffGraphic.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace veritan {

int roundAwayFromZero(double value) {
    // 2.5 gives 3 and -2.5 gives -3; the cast truncates toward zero after the half is added or
    // subtracted.
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

int roundHalfEven(double value) {
    // std::nearbyint follows the current rounding mode, which by default sends halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

int jpegScaleDenominator(int W, int H, int bw, int bh) {
    int denom = 1, w = W, h = H;
    // A 4000x3000 source for a 160x120 box halves three times (2000, 1000 and 500 still cover the
    // box) and stops at the cap of 8. A 640x480 source for a 200x200 box stops at 2, since 160 is
    // below 200.
    while (denom < 8 && w / 2 >= bw && h / 2 >= bh) {
        denom *= 2;
        w /= 2;
        h /= 2;
    }
    return denom;
}

Size intermediateSize(int W, int H, int bw, int bh) {
    // n is 64-bit, so bw * n * 16 cannot overflow int. For 8000x6000 and a 100x75 box, n = 4 is
    // the largest with 6400 < 8000 and 4800 < 6000, which gives 400x300.
    for (std::int64_t n = 16; n >= 1; --n)
        if (bw * n * 16 < W && bh * n * 16 < H)
            return {static_cast<int>(bw * n), static_cast<int>(bh * n)};
    return {bw, bh};
}

Size finalPictureSize(int W, int H, int bw, int bh) {
    // bw / bh >= W / H, compared without division.
    if (static_cast<std::int64_t>(bw) * H >= static_cast<std::int64_t>(W) * bh)
        return {std::max(1, roundAwayFromZero(static_cast<double>(bh) * W / H)), bh};
    return {bw, std::max(1, roundAwayFromZero(static_cast<double>(bw) * H / W))};
}

std::vector<Size> reductionSteps(Size source, Size final) {
    std::vector<Size> steps;
    Size current = source;
    // Each step divides by 16, rounding up, but never goes below the final size. For 5000x5000 to
    // 10x10 the steps are 313x313 and then 20x20, and 20 is within 16 times 10.
    while (static_cast<std::int64_t>(final.width) * 16 < current.width ||
           static_cast<std::int64_t>(final.height) * 16 < current.height) {
        current = {std::max(final.width, (current.width + 15) / 16),
                   std::max(final.height, (current.height + 15) / 16)};
        steps.push_back(current);
    }
    return steps;
}

namespace {

Rect whole(const Bitmap& b) {
    return {0, 0, b.width(), b.height()};
}

// Bitmap and JPEG sources: decoded into the intermediate, stretched only when it is smaller than the
// decoded image, otherwise kept at the decoded size.
template <class Source, class Decode>
Bitmap makeIntermediate(Source& source, Size decoded, int bw, int bh, PictureLoadInfo& info, Decode decode) {
    const Size wanted = intermediateSize(source.width(), source.height(), bw, bh);
    const Size size = (wanted.width < decoded.width || wanted.height < decoded.height) ? wanted : decoded;
    Bitmap intermediate(size.width, size.height);
    RowResampler sink(decoded.width, decoded.height, intermediate, whole(intermediate));
    // The decode lambda writes every row into the RowResampler, which fills the intermediate. A
    // false result becomes an exception carrying the source's message.
    if (!decode(sink))
        throw EPictureError(source.error());
    info.decoded = decoded;
    info.intermediate = size;
    return intermediate;
}

// Sources without an intermediate: `drawSource` draws the whole source into a rectangle.
template <class DrawSource>
Bitmap reduceStepwise(Size source, Size final, PictureLoadInfo& info, DrawSource drawSource) {
    info.reductions = reductionSteps(source, final);
    Bitmap picture(final.width, final.height);
    // With no steps, the final picture is drawn straight from the source.
    if (info.reductions.empty()) {
        drawSource(picture, whole(picture));
        return picture;
    }
    // The source is drawn only into the first step. Every later step, and then the final picture,
    // is stretched from the one before.
    Bitmap current(info.reductions.front().width, info.reductions.front().height);
    drawSource(current, whole(current));
    for (std::size_t i = 1; i < info.reductions.size(); ++i) {
        Bitmap next(info.reductions[i].width, info.reductions[i].height);
        stretchDraw(current, next, whole(next));
        current = std::move(next);
    }
    stretchDraw(current, picture, whole(picture));
    return picture;
}

} // namespace

Bitmap loadPicture(const std::filesystem::path& path, int bw, int bh, PictureLoadInfo* infoOut,
                   const DecodeLimits& limits) {
    PictureLoadInfo local;
    // Writes go to the caller's info when one is given, else to a local one. It is reset so that
    // fields left by an earlier load do not remain.
    PictureLoadInfo& info = infoOut ? *infoOut : local;
    info = PictureLoadInfo{};
    if (bw <= 0 || bh <= 0)
        throw EPictureError("the box has no size");
    const GraphicFormat* format = findGraphicFormat(path);
    if (!format)
        throw EPictureError("this kind of file cannot be pictured");
    info.graphicClass = format->graphicClass;
    std::error_code ec;
    // A missing file or a directory gives an empty picture rather than an exception. The format is
    // checked first, so an unknown extension throws even when the file is missing.
    if (!std::filesystem::is_regular_file(path, ec))
        return Bitmap{};

    switch (format->graphicClass) {
    case GraphicClass::Jpeg: {
        JpegSource source(limits);
        if (!source.open(path))
            throw EPictureError(source.error());
        info.source = {source.width(), source.height()};
        // The same denominator sizes the decoded image (scaledSize) and is passed to decode, so
        // the RowResampler's width matches what the decoder delivers.
        info.jpegScaleDenominator = jpegScaleDenominator(source.width(), source.height(), bw, bh);
        const int denom = info.jpegScaleDenominator;
        Bitmap intermediate =
            makeIntermediate(source, source.scaledSize(denom), bw, bh, info,
                             [&](RowResampler& sink) { return source.decode(denom, sink); });
        info.final = finalPictureSize(source.width(), source.height(), bw, bh);
        Bitmap picture(info.final.width, info.final.height);
        stretchDraw(intermediate, picture, whole(picture));
        return picture;
    }
    case GraphicClass::Bitmap: {
        BmpSource source(limits);
        if (!source.open(path))
            throw EPictureError(source.error());
        info.source = {source.width(), source.height()};
        Bitmap intermediate = makeIntermediate(source, info.source, bw, bh, info,
                                               [&](RowResampler& sink) { return source.decode(sink); });
        info.final = finalPictureSize(source.width(), source.height(), bw, bh);
        Bitmap picture(info.final.width, info.final.height);
        stretchDraw(intermediate, picture, whole(picture));
        return picture;
    }
    case GraphicClass::Icon: {
        Bitmap icon;
        std::string error;
        if (!decodeIcon(path, icon, error, limits))
            throw EPictureError(error);
        info.source = icon.size();
        info.final = finalPictureSize(icon.width(), icon.height(), bw, bh);
        return reduceStepwise(info.source, info.final, info,
                              [&](Bitmap& target, Rect rect) { stretchDraw(icon, target, rect); });
    }
    case GraphicClass::Tiff: {
        TGraphicTIFF graphic(limits);
        if (!graphic.loadFromFile(path))
            throw EPictureError(graphic.error());
        info.source = {graphic.width(), graphic.height()};
        info.final = finalPictureSize(graphic.width(), graphic.height(), bw, bh);
        return reduceStepwise(info.source, info.final, info, [&](Bitmap& target, Rect rect) {
            // chooseImage runs only on the first draw, with the size of the first reduction step
            // or, when there are none, of the final picture.
            if (info.tiffImage < 0)
                info.tiffImage = graphic.chooseImage(rect.width(), rect.height());
            if (!graphic.draw(target, rect))
                throw EPictureError(graphic.error());
        });
    }
    case GraphicClass::Metafile:
        // No metafile decoder is kept up well enough to be trusted with outside files; these files
        // show their icon.
        throw EPictureError("metafiles are not pictured");
    }
    // Reached only by a class value outside the cases above.
    throw EPictureError("this kind of file cannot be pictured");
}

} // namespace veritan
