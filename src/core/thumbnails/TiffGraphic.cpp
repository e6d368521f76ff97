/*
 * Reads TIFF files through libtiff for thumbnails. loadFromFile opens the file without memory
 * mapping, records the sizes of up to maxTiffPages images in m_pages and a colour kind from the
 * first, and checks the first image against the decode limits. draw picks the smallest image still
 * at least twice the target rect, and drawImage decodes it row by row into a RowResampler, line by
 * line or through the library's RGBA reader. Library errors and the code's own failures meet in
 * State::error, where the first one is kept.
 */
#include "thumbnails/TiffGraphic.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <tiffio.h>

namespace veritan {

// Owns the open libtiff handle and the error text the handlers write into; close() may be called
// any number of times.
struct TGraphicTIFF::State {
    TIFF* tif = nullptr;
    std::string error;

    ~State() { close(); }
    void close() {
        if (tif)
            TIFFClose(tif);
        tif = nullptr;
    }
};

namespace {

// Keeps the first error of a file for the caller; returning 1 stops the library from printing it.
int onTiffError(TIFF*, void* userData, const char* module, const char* fmt, va_list args) {
    // userData is the State's error string, handed over in loadFromFile.
    auto* error = static_cast<std::string*>(userData);
    if (error->empty()) {
        // vsnprintf cuts a longer message to 511 characters.
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, args);
        *error = text;
    }
    // The warning handler below also returns 1, so warnings are dropped without a trace.
    return 1;
}

int onTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// The defaulted getter supplies the TIFF default when the tag is absent; the value stays 0 when
// there is neither.
std::uint16_t field16(TIFF* tif, ttag_t tag) {
    std::uint16_t value = 0;
    TIFFGetFieldDefaulted(tif, tag, &value);
    return value;
}

} // namespace

TGraphicTIFF::TGraphicTIFF(const DecodeLimits& limits)
    : m_limits(limits), m_state(std::make_unique<State>()) {}

TGraphicTIFF::~TGraphicTIFF() = default;

const std::string& TGraphicTIFF::error() const {
    return m_state->error;
}

// Keeps the first message only, like the handler, so a library message that came first is what
// error() returns; the false result lets callers write return fail(...).
bool TGraphicTIFF::fail(const std::string& what) {
    if (m_state->error.empty())
        m_state->error = what;
    return false;
}

// Leaves error() untouched; loadFromFile clears it separately right after this call.
void TGraphicTIFF::clear() {
    m_state->close();
    m_pages.clear();
    m_colourKind = 0;
}

TiffPixelFormat TGraphicTIFF::pixelFormat() const {
    // The kinds come from loadFromFile: 1 for one-bit single-sample images, 4 or 8 for
    // single-sample palette or grey images of that depth, 24 for all others.
    if (m_colourKind == 1)
        return TiffPixelFormat::Monochrome;
    if (m_colourKind == 4 || m_colourKind == 8)
        return TiffPixelFormat::Palette;
    return TiffPixelFormat::FullColour;
}

bool TGraphicTIFF::loadFromFile(const std::filesystem::path& path) {
    clear();
    m_state->error.clear();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return fail("out of memory");
    // Library errors for this file land in State::error, and any single allocation larger than
    // maxBufferBytes is refused by the library.
    TIFFOpenOptionsSetErrorHandlerExtR(options, onTiffError, &m_state->error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onTiffWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(m_limits.maxBufferBytes));
    // "m": read, never map, so that a disc taken out while reading gives an error and not a crash.
#ifdef _WIN32
    m_state->tif = TIFFOpenWExt(path.c_str(), "rm", options);
#else
    m_state->tif = TIFFOpenExt(path.c_str(), "rm", options);
#endif
    TIFFOpenOptionsFree(options);
    if (!m_state->tif)
        return fail("not a TIFF file");
    TIFF* tif = m_state->tif;
    char message[1024] = {};
    // Asks the library whether its RGBA reader can handle the first image; its reason, when it
    // gives one, becomes the error.
    if (!TIFFRGBAImageOK(tif, message)) {
        fail(message[0] ? message : "unsupported TIFF image");
        clear();
        return false;
    }
    const std::uint16_t photometric = field16(tif, TIFFTAG_PHOTOMETRIC);
    const std::uint16_t bits = field16(tif, TIFFTAG_BITSPERSAMPLE);
    const std::uint16_t samples = field16(tif, TIFFTAG_SAMPLESPERPIXEL);
    if (bits == 1 && samples == 1)
        m_colourKind = 1;
    else if ((photometric == PHOTOMETRIC_PALETTE || photometric == PHOTOMETRIC_MINISBLACK ||
              photometric == PHOTOMETRIC_MINISWHITE) &&
             samples == 1 && (bits == 4 || bits == 8))
        m_colourKind = bits;
    else
        m_colourKind = 24;
    // A do-while so the first directory is always read; with maxTiffPages 3 and five images, three
    // sizes are kept.
    do {
        std::uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        // Sizes above 0x7FFFFFFF are refused so the casts to int below keep their value.
        if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
            if (m_pages.empty())
                break;
            // In a do-while, continue jumps to the condition, so TIFFReadDirectory still moves on.
            continue; // a later image without pixels is simply never chosen
        }
        m_pages.push_back({static_cast<int>(w), static_cast<int>(h)});
    } while (static_cast<int>(m_pages.size()) < m_limits.maxTiffPages && TIFFReadDirectory(tif));
    if (m_pages.empty()) {
        fail("the image has no pixels");
        clear();
        return false;
    }
    // Only the first image is checked here; another is checked in drawImage when it is chosen. The
    // product is taken in 64 bits so 70000 x 70000 does not wrap.
    const std::uint64_t pixels = static_cast<std::uint64_t>(m_pages.front().width) *
                                 static_cast<std::uint64_t>(m_pages.front().height);
    if (pixels > m_limits.maxSourcePixels ||
        !withinLimits(static_cast<std::uint64_t>(m_pages.front().width),
                      static_cast<std::uint64_t>(m_pages.front().height), m_limits)) {
        fail("the declared image size is beyond the limit");
        clear();
        return false;
    }
    return true;
}

int TGraphicTIFF::chooseImage(int targetWidth, int targetHeight) const {
    // Pages 4000x3000, 1000x750 and 250x188 with a 120x85 target need at least 240x170: page 1
    // beats page 0 by area, then page 2 still qualifies and beats page 1, so 2 is chosen.
    int chosen = 0;
    for (int i = 1; i < static_cast<int>(m_pages.size()); ++i) {
        const Size& p = m_pages[static_cast<std::size_t>(i)];
        const Size& c = m_pages[static_cast<std::size_t>(chosen)];
        const bool bigEnough = static_cast<std::int64_t>(p.width) >= 2LL * targetWidth &&
                               static_cast<std::int64_t>(p.height) >= 2LL * targetHeight;
        // Compared with the current choice, so page 0 stays when no other qualifies, even if page
        // 0 is smaller than the target.
        if (bigEnough &&
            static_cast<std::int64_t>(p.width) * p.height < static_cast<std::int64_t>(c.width) * c.height)
            chosen = i;
    }
    return chosen;
}

bool TGraphicTIFF::draw(Bitmap& target, Rect rect) {
    if (empty() || !m_state->tif)
        return fail("the graphic is empty");
    // An empty rect draws nothing and counts as success.
    if (rect.width() <= 0 || rect.height() <= 0)
        return true;
    return drawImage(chooseImage(rect.width(), rect.height()), target, rect);
}

bool TGraphicTIFF::drawImage(int page, Bitmap& target, Rect rect) {
    if (empty() || !m_state->tif)
        return fail("the graphic is empty");
    if (page < 0 || page >= imageCount())
        return fail("no such image");
    if (rect.width() <= 0 || rect.height() <= 0)
        return true;
    // Cleared so an error from an earlier draw does not hide this one.
    m_state->error.clear();
    if (!TIFFSetDirectory(m_state->tif, static_cast<tdir_t>(page)))
        return fail("cannot read the image directory");
    const Size size = m_pages[static_cast<std::size_t>(page)];
    if (!withinLimits(static_cast<std::uint64_t>(size.width), static_cast<std::uint64_t>(size.height), m_limits))
        return fail("the declared image size is beyond the limit");
    // The sink is fed one RGB row of size.width pixels per pushRow, top row first; finished()
    // below tells whether every row arrived.
    RowResampler sink(size.width, size.height, target, rect);
    TIFF* tif = m_state->tif;
    const std::uint16_t photometric = field16(tif, TIFFTAG_PHOTOMETRIC);
    const std::uint16_t bits = field16(tif, TIFFTAG_BITSPERSAMPLE);
    const std::uint16_t samples = field16(tif, TIFFTAG_SAMPLESPERPIXEL);
    const std::uint16_t planar = field16(tif, TIFFTAG_PLANARCONFIG);
    const std::uint16_t compression = field16(tif, TIFFTAG_COMPRESSION);
    // Grey accepts extra samples, such as alpha, because only the first sample of each pixel is
    // read.
    const bool grey = (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) &&
                      (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) && samples >= 1;
    const bool palette = photometric == PHOTOMETRIC_PALETTE &&
                         (bits == 1 || bits == 2 || bits == 4 || bits == 8) && samples == 1;
    const bool rgb = photometric == PHOTOMETRIC_RGB && (bits == 8 || bits == 16) && samples >= 3;
    // Strips read line by line cover the common scans (bilevel fax-coded drawings are often one
    // single strip); everything else goes through the library's RGBA reader strip by strip.
    const bool byLines = !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG &&
                         compression != COMPRESSION_OJPEG && compression != COMPRESSION_JPEG &&
                         (grey || palette || rgb);
    const bool ok = byLines ? drawByScanlines(page, sink) : drawByRgba(page, sink);
    if (ok && !sink.finished())
        return fail("the image ended early");
    return ok;
}

bool TGraphicTIFF::drawByScanlines(int page, RowResampler& sink) {
    TIFF* tif = m_state->tif;
    const Size size = m_pages[static_cast<std::size_t>(page)];
    const std::uint16_t photometric = field16(tif, TIFFTAG_PHOTOMETRIC);
    const int bits = field16(tif, TIFFTAG_BITSPERSAMPLE);
    const int samples = field16(tif, TIFFTAG_SAMPLESPERPIXEL);
    const std::int64_t lineBytes = TIFFScanlineSize64(tif);
    // Bytes the decoder below reads per line: 1000 one-bit pixels need (1000 + 7) / 8 = 125, so a
    // shorter scanline would be read past its end; one longer than maxBufferBytes is refused.
    const std::uint64_t neededBytes = (static_cast<std::uint64_t>(size.width) * samples * bits + 7) / 8;
    if (lineBytes <= 0 || static_cast<std::uint64_t>(lineBytes) < neededBytes ||
        static_cast<std::uint64_t>(lineBytes) > m_limits.maxBufferBytes)
        return fail("the image lines do not fit");
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.width) * 3);

    // Index-to-colour tables for palette and grey images of 8 bits or less; 16-bit and RGB images
    // do not use them.
    std::uint8_t map[3][256] = {};
    if (photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
            return fail("the palette is missing");
        // 1 << bits gives 2 to 256 entries, within the 256 slots of each table.
        const int entries = 1 << bits;
        // Some writers store 8-bit values in the 16-bit colour map.
        bool eightBit = true;
        // When every entry fits in 8 bits the values are used as they are; otherwise the high byte
        // is taken, so 0xFFFF gives 255.
        for (int i = 0; i < entries; ++i)
            eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
        for (int i = 0; i < entries; ++i) {
            map[0][i] = static_cast<std::uint8_t>(eightBit ? r[i] : r[i] >> 8);
            map[1][i] = static_cast<std::uint8_t>(eightBit ? g[i] : g[i] >> 8);
            map[2][i] = static_cast<std::uint8_t>(eightBit ? b[i] : b[i] >> 8);
        }
    } else if (bits <= 8) {
        const int top = (1 << bits) - 1;
        for (int i = 0; i <= top; ++i) {
            // Spreads the levels over 0..255: with 4 bits top is 15, and level 5 gives 5 * 255 /
            // 15 = 85, or 170 for MinIsWhite.
            const int v = i * 255 / top;
            const auto level = static_cast<std::uint8_t>(photometric == PHOTOMETRIC_MINISWHITE ? 255 - v : v);
            map[0][i] = map[1][i] = map[2][i] = level;
        }
    }
    // A 16-bit view of the same line buffer, read only for 16-bit samples.
    const std::uint16_t* words = reinterpret_cast<const std::uint16_t*>(line.data());
    for (int y = 0; y < size.height; ++y) {
        // Lines are read in order from 0, each one pushed to the sink before the next is read.
        if (TIFFReadScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0)
            return fail("cannot decode the image");
        std::uint8_t* out = rgb.data();
        if (photometric == PHOTOMETRIC_RGB) {
            // RGB takes the first three samples of each pixel and skips any extra; 16-bit samples
            // keep their high byte.
            for (int x = 0; x < size.width; ++x, out += 3)
                for (int c = 0; c < 3; ++c)
                    out[c] = bits == 8 ? line[static_cast<std::size_t>(x) * samples + c]
                                       : static_cast<std::uint8_t>(
                                             words[static_cast<std::size_t>(x) * samples + c] >> 8);
        } else if (bits == 16) {
            for (int x = 0; x < size.width; ++x, out += 3) {
                int v = words[static_cast<std::size_t>(x) * samples] >> 8;
                if (photometric == PHOTOMETRIC_MINISWHITE)
                    v = 255 - v;
                out[0] = out[1] = out[2] = static_cast<std::uint8_t>(v);
            }
        } else {
            const int mask = (1 << bits) - 1;
            for (int x = 0; x < size.width; ++x, out += 3) {
                // Samples are packed from the high bit down: with 4 bits, pixel 3 starts at bit
                // 12, in byte 1, shift 8 - 4 - 4 = 0, which is the low nibble.
                const std::size_t bit = static_cast<std::size_t>(x) * samples * bits;
                const int index = (line[bit >> 3] >> (8 - bits - static_cast<int>(bit & 7))) & mask;
                out[0] = map[0][index];
                out[1] = map[1][index];
                out[2] = map[2][index];
            }
        }
        sink.pushRow(rgb.data());
    }
    return true;
}

bool TGraphicTIFF::drawByRgba(int page, RowResampler& sink) {
    TIFF* tif = m_state->tif;
    const Size size = m_pages[static_cast<std::size_t>(page)];
    const auto width = static_cast<std::uint64_t>(size.width);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    // Unpacks one raster row of packed ABGR pixels into RGB with the libtiff TIFFGetR, TIFFGetG
    // and TIFFGetB macros and pushes it; alpha is dropped.
    const auto emit = [&](const std::uint32_t* abgr) {
        for (std::uint64_t x = 0; x < width; ++x) {
            rgb[x * 3] = static_cast<std::uint8_t>(TIFFGetR(abgr[x]));
            rgb[x * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(abgr[x]));
            rgb[x * 3 + 2] = static_cast<std::uint8_t>(TIFFGetB(abgr[x]));
        }
        sink.pushRow(rgb.data());
    };
    if (TIFFIsTiled(tif)) {
        std::uint32_t tileW = 0, tileH = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileW);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileH);
        // Both the tile buffer and the band of one tile row across the full width, at 4 bytes per
        // pixel, must fit maxBufferBytes; a 256x256 tile alone takes 262144 bytes.
        if (tileW == 0 || tileH == 0 ||
            static_cast<std::uint64_t>(tileW) * tileH * 4 > m_limits.maxBufferBytes ||
            width * tileH * 4 > m_limits.maxBufferBytes)
            return fail("the image tiles do not fit");
        std::vector<std::uint32_t> tile(static_cast<std::size_t>(tileW) * tileH);
        // The band gathers one row of tiles so that whole raster rows can go to the sink in
        // top-down order.
        std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * tileH);
        for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(size.height); row += tileH) {
            // The last row of tiles may be short: with height 1000 and tile height 256 the fourth
            // band starts at 768 and has 232 rows.
            const std::uint32_t rows =
                std::min<std::uint32_t>(tileH, static_cast<std::uint32_t>(size.height) - row);
            for (std::uint32_t col = 0; col < width; col += tileW) {
                // The final 1 makes the read stop at the first error.
                if (!TIFFReadRGBATileExt(tif, col, row, tile.data(), 1))
                    return fail("cannot decode the image");
                // Tiles at the right edge contribute only the columns still inside the image.
                const std::uint32_t cols =
                    std::min<std::uint32_t>(tileW, static_cast<std::uint32_t>(width - col));
                // The library fills each tile bottom-up: tile row k is raster row tileH - 1 - k.
                for (std::uint32_t k = 0; k < rows; ++k)
                    std::copy_n(tile.data() + static_cast<std::size_t>(tileH - 1 - k) * tileW, cols,
                                band.data() + static_cast<std::size_t>(k) * width + col);
            }
            for (std::uint32_t k = 0; k < rows; ++k)
                emit(band.data() + static_cast<std::size_t>(k) * width);
        }
        return true;
    }
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Clamped to 1..height: a zero value would never advance the loop below, and a missing tag's
    // large default is cut down to the height.
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, static_cast<std::uint32_t>(size.height));
    // The whole strip is decoded at once as 4-byte pixels, so width times rows times 4 must fit
    // maxBufferBytes.
    if (width * rowsPerStrip * 4 > m_limits.maxBufferBytes)
        return fail("the image strips do not fit");
    std::vector<std::uint32_t> strip(static_cast<std::size_t>(width) * rowsPerStrip);
    // With height 100 and 16 rows per strip, strips start at 0, 16, ... 96, and the last has 4
    // rows.
    for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(size.height); row += rowsPerStrip) {
        if (!TIFFReadRGBAStripExt(tif, row, strip.data(), 1))
            return fail("cannot decode the image");
        const std::uint32_t rows =
            std::min<std::uint32_t>(rowsPerStrip, static_cast<std::uint32_t>(size.height) - row);
        // Bottom-up within the strip, as with tiles.
        for (std::uint32_t k = 0; k < rows; ++k)
            emit(strip.data() + static_cast<std::size_t>(rows - 1 - k) * width);
    }
    return true;
}

} // namespace veritan
