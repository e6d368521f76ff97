/*
 * Decodes device-independent bitmaps from BMP files and icon entries into RGB rows. parseDib reads
 * a header, its bit masks and its palette into a DibFormat, and convertRow then turns each stored
 * row into 3-byte RGB through the palette, the byte order or the masks. BmpSource::open must
 * succeed before decode, which streams rows one at a time into a RowResampler, or expands
 * run-length data row by row. decodeIcon instead picks one directory entry, reads it whole and
 * composites it onto white into a Bitmap.
 */
#include "thumbnails/DibSource.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace veritan {

namespace {

// Compression codes from the bitmap header; 6 also means bit fields, with an alpha mask after the
// three colour masks.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// Little-endian readers; the callers make sure 2 or 4 bytes are available at `p`.
std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t i32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(u32(p));
}

// Scales the field under `mask` to 0..255. With 5-bit fields such as 0x7C00 the field is
// stretched, so 31 gives 255 and 16 gives 16*255/31 = 131; wider fields keep only their top 8
// bits.
std::uint8_t maskedChannel(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t field = (value & mask) >> shift;
    const int bits = std::bit_width(mask >> shift);
    if (bits >= 8)
        return static_cast<std::uint8_t>(field >> (bits - 8));
    return static_cast<std::uint8_t>(field * 255 / ((1u << bits) - 1));
}

// Reads a bitmap header (and the masks and palette after it) from `p`; `n` bytes are available.
// `inIcon`: the height counts the colour image and its mask together. `paletteBytes` receives how
// many bytes the header, masks and palette took.
bool parseDib(const std::uint8_t* p, std::size_t n, bool inIcon, const DecodeLimits& limits, DibFormat& f,
              std::size_t& headerBytes, std::string& error) {
    if (n < 4) {
        error = "the bitmap header is missing";
        return false;
    }
    const std::uint32_t size = u32(p);
    // 12 bytes is the old core header with 16-bit sizes; the others are the info header and its
    // longer successors, which share the first 40 bytes.
    const bool core = size == 12;
    if (!(core || size == 40 || size == 52 || size == 56 || size == 108 || size == 124) || size > n) {
        error = "unknown bitmap header";
        return false;
    }
    std::int64_t width, height;
    int bpp;
    std::uint32_t compression = kBiRgb, colours = 0;
    if (core) {
        width = u16(p + 4);
        height = u16(p + 6);
        bpp = u16(p + 10);
    } else {
        width = i32(p + 4);
        height = i32(p + 8);
        bpp = u16(p + 14);
        compression = u32(p + 16);
        colours = u32(p + 32);
    }
    // A negative height marks rows stored top first.
    f.topDown = height < 0;
    if (height < 0)
        height = -height;
    // An icon declares the colour image and its AND mask together, so a 32x32 entry says 64 and is
    // halved to 32.
    if (inIcon)
        height /= 2;
    // Icon images are only accepted bottom-up; a height that halves to 0 is refused here too.
    if (width <= 0 || height <= 0 || (inIcon && f.topDown)) {
        error = "the bitmap has no pixels";
        return false;
    }
    if (!withinLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), limits)) {
        error = "the declared image size is beyond the limit";
        return false;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        error = "unsupported bits per pixel";
        return false;
    }
    const bool fields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    // A run-length code counts only with its matching depth: RLE8 with 8 bits and RLE4 with 4
    // bits.
    const bool runLength = (compression == kBiRle8 && bpp == 8) || (compression == kBiRle4 && bpp == 4);
    if (runLength && (f.topDown || inIcon)) {
        error = "run-length data is stored bottom-up, outside icons only";
        return false;
    }
    // The accepted pairs are plain pixels at any depth, run-length at 4 or 8 bits, and bit fields
    // at 16 or 32 bits.
    if (!(compression == kBiRgb || runLength || (fields && (bpp == 16 || bpp == 32)))) {
        error = "this bitmap compression is not supported";
        return false;
    }
    f.runLength = runLength ? bpp : 0;
    f.width = static_cast<int>(width);
    f.height = static_cast<int>(height);
    f.bitsPerPixel = bpp;
    // Rows are padded to 32 bits: 3 pixels at 24 bits take 72 bits, so rowBytes is (72+31)/32*4 =
    // 12 while usedRowBytes is 9.
    f.rowBytes = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    f.usedRowBytes = (static_cast<std::uint64_t>(width) * bpp + 7) / 8;
    std::size_t pos = size;
    if (fields) {
        const std::size_t maskCount = compression == kBiAlphaBitfields ? 4 : 3;
        // Headers of 52 bytes or more hold the masks at offset 40, but only as many as fit inside
        // the declared size: a 52-byte header yields three. A 40-byte header has them right after
        // it, and pos moves past them.
        if (size >= 52) {
            for (std::size_t i = 0; i < maskCount && 40 + i * 4 + 4 <= size; ++i)
                f.masks[i] = u32(p + 40 + i * 4);
        } else {
            if (pos + maskCount * 4 > n) {
                error = "the bitmap masks are missing";
                return false;
            }
            for (std::size_t i = 0; i < maskCount; ++i)
                f.masks[i] = u32(p + pos + i * 4);
            pos += maskCount * 4;
        }
    } else if (bpp == 16) {
        // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels are 8-8-8 in the low three
        // bytes.
        f.masks[0] = 0x7C00;
        f.masks[1] = 0x03E0;
        f.masks[2] = 0x001F;
    } else if (bpp == 32) {
        f.masks[0] = 0xFF0000;
        f.masks[1] = 0xFF00;
        f.masks[2] = 0xFF;
    }
    f.palette.clear();
    if (bpp <= 8) {
        // A colour count of 0 means the full 1 << bpp entries; larger counts are capped at 256.
        std::uint32_t count = colours == 0 ? (1u << bpp) : std::min<std::uint32_t>(colours, 256);
        // Core palettes store 3 bytes per entry, the others 4 with an unused fourth byte; each
        // entry is blue, green, red.
        const std::size_t entry = core ? 3 : 4;
        if (pos + count * entry > n) {
            error = "the bitmap palette is missing";
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i, pos += entry)
            f.palette.push_back({p[pos + 2], p[pos + 1], p[pos]});
    }
    // The header, masks and palette together; callers find the pixels this many bytes after the
    // header start when no offset says otherwise.
    headerBytes = pos;
    return true;
}

} // namespace

// `stored` must hold usedRowBytes bytes and `rgb` width * 3 bytes.
void DibFormat::convertRow(const std::uint8_t* stored, std::uint8_t* rgb) const {
    const auto fromPalette = [&](unsigned index, std::uint8_t* out) {
        // An index beyond the palette gives black rather than reading past it.
        const Rgb c = index < palette.size() ? palette[index] : Rgb{0, 0, 0};
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    };
    switch (bitsPerPixel) {
    case 1:
        // One-bit pixels are packed most significant bit first, so x = 9 reads bit 6 of byte 1.
        for (int x = 0; x < width; ++x)
            fromPalette((stored[x >> 3] >> (7 - (x & 7))) & 1, rgb + x * 3);
        break;
    case 4:
        // Two pixels per byte, the even one in the high nibble.
        for (int x = 0; x < width; ++x)
            fromPalette((x & 1) ? (stored[x >> 1] & 0x0F) : (stored[x >> 1] >> 4), rgb + x * 3);
        break;
    case 8:
        for (int x = 0; x < width; ++x)
            fromPalette(stored[x], rgb + x * 3);
        break;
    case 24:
        // Stored order is blue, green, red; swapped to red, green, blue.
        for (int x = 0; x < width; ++x) {
            rgb[x * 3] = stored[x * 3 + 2];
            rgb[x * 3 + 1] = stored[x * 3 + 1];
            rgb[x * 3 + 2] = stored[x * 3];
        }
        break;
    case 16:
    case 32:
        for (int x = 0; x < width; ++x) {
            // Each stored value is read little-endian, and each channel is pulled out through its
            // mask; the alpha mask is not used here.
            const std::uint32_t v = bitsPerPixel == 16 ? u16(stored + x * 2) : u32(stored + x * 4);
            rgb[x * 3] = maskedChannel(v, masks[0]);
            rgb[x * 3 + 1] = maskedChannel(v, masks[1]);
            rgb[x * 3 + 2] = maskedChannel(v, masks[2]);
        }
        break;
    default:
        break;
    }
}

bool expandRunLength(const std::uint8_t* data, std::size_t size, int bits, int width, int height,
                     std::uint8_t* indices) {
    // x and y may run past the image (deltas and runs are the file's word); only pixels inside it
    // are written, and every step consumes input, so hostile data cannot loop.
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t pos = 0;
    // The first `count` pixels from x on, clipped to the row; pixel(i) gives the i-th index.
    auto write = [&](std::int64_t count, auto pixel) {
        if (!indices)
            return;
        // Writes happen only inside the loop while y is below height, so this row lies inside the
        // buffer.
        std::uint8_t* row = indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::int64_t end = std::min<std::int64_t>(x + count, width);
        for (std::int64_t at = x; at < end; ++at)
            row[at] = pixel(at - x);
    };
    // Stops when fewer than two bytes remain or the rows are used up.
    while (pos + 2 <= size && y < height) {
        const unsigned count = data[pos];
        const std::uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) { // a run of one index, or of two alternating nibbles
            write(count, [&](std::int64_t i) -> std::uint8_t {
                // For 4-bit data the run alternates the high and low nibble of `value`, starting
                // with the high one.
                return bits == 8 ? value : ((i & 1) ? (value & 0x0F) : (value >> 4));
            });
            x += count;
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return true;
        case 2: // delta: right and up
            if (pos + 2 > size)
                return false;
            // Both delta bytes are unsigned; y growing means moving up, because rows are stored
            // bottom first.
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            break;
        default: { // absolute run of `value` pixels, padded to a 16-bit boundary
            // Absolute runs of 0, 1 or 2 pixels cannot occur, since those values are the escapes
            // above.
            const std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
            if (pos + bytes > size)
                return false;
            const std::uint8_t* run = data + pos;
            write(value, [&](std::int64_t i) -> std::uint8_t {
                return bits == 8 ? run[i] : ((i & 1) ? (run[i / 2] & 0x0F) : (run[i / 2] >> 4));
            });
            x += value;
            // The run is padded to an even byte count: 3 pixels at 8 bits take 3 bytes and advance
            // pos by 4; 5 pixels at 4 bits take 3 bytes and also advance by 4.
            pos += (bytes + 1) & ~std::size_t{1};
            break;
        }
        }
    }
    // Data without an end mark is still whole once every row has been passed.
    return y >= height;
}

bool BmpSource::fail(const char* what) {
    m_error = what;
    return false;
}

bool BmpSource::open(const std::filesystem::path& path) {
    m_error.clear();
    m_format = DibFormat{};
    if (!m_file.open(path))
        return fail("cannot open the file");
    // Room for the 14-byte file header, the largest 124-byte info header, four masks and a
    // 256-entry palette.
    std::uint8_t head[14 + 124 + 16 + 256 * 4];
    const std::int64_t size = m_file.size();
    // 18 bytes is the file header plus the info header's size field, enough to reject a file that
    // is not a bitmap.
    if (size < 18 || !m_file.readAt(0, head, 18) || head[0] != 'B' || head[1] != 'M')
        return fail("not a bitmap file");
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::int64_t>(size, static_cast<std::int64_t>(sizeof head)));
    if (!m_file.readAt(0, head, available))
        return fail("cannot read the bitmap header");
    std::size_t headerBytes = 0;
    if (!parseDib(head + 14, available - 14, false, m_limits, m_format, headerBytes, m_error))
        return false;
    // The pixel data offset from the file header; 0 is taken to mean the pixels follow the
    // palette.
    m_pixelOffset = u32(head + 10);
    if (m_pixelOffset == 0)
        m_pixelOffset = static_cast<std::int64_t>(14 + headerBytes);
    m_fileSize = size;
    if (m_format.runLength) {
        // The compressed data is read whole and expanded a row at a time: the data and a row must fit.
        if (m_pixelOffset < 14 || m_pixelOffset >= size)
            return fail("the file is shorter than its pixels");
        if (static_cast<std::uint64_t>(m_format.width) * 3 > m_limits.maxBufferBytes ||
            static_cast<std::uint64_t>(size - m_pixelOffset) > m_limits.maxBufferBytes)
            return fail("the bitmap does not fit");
        return true;
    }
    // The last row need not carry its padding: 2 rows of 12 stored bytes with 9 used need 12 + 9 =
    // 21 bytes.
    const std::uint64_t needed =
        m_format.rowBytes * static_cast<std::uint64_t>(m_format.height - 1) + m_format.usedRowBytes;
    if (m_pixelOffset < 14 ||
        static_cast<std::uint64_t>(m_pixelOffset) + needed > static_cast<std::uint64_t>(size))
        return fail("the file is shorter than its pixels");
    if (m_format.rowBytes > m_limits.maxBufferBytes)
        return fail("the bitmap rows do not fit");
    return true;
}

bool BmpSource::decodeRunLength(RowResampler& sink) {
    // The compressed data is taken to run from the pixel offset to the end of the file; open has
    // checked that size against the limit.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(m_fileSize - m_pixelOffset));
    if (!m_file.readAt(m_pixelOffset, data.data(), data.size()))
        return fail("cannot read the bitmap pixels");
    // A first walk without pixels: data that stops before its end mark is a damaged file, refused
    // before anything is drawn.
    if (!expandRunLength(data.data(), data.size(), m_format.runLength, m_format.width, m_format.height,
                         nullptr))
        return fail("the run-length data ends before the picture does");
    // Then row by row, bottom first as stored: one row of indices, never the whole frame. Rows the data
    // skips (line ends, deltas, the end mark) hold index 0 and go to the resampler as one run, so the
    // work follows the data and the thumbnail, not the size the header claims.
    const auto width = static_cast<std::size_t>(m_format.width);
    const int bits = m_format.runLength;
    DibFormat rows = m_format;
    rows.bitsPerPixel = 8; // convertRow reads 8-bit indices; the nibbles are unpacked while expanding
    std::vector<std::uint8_t> indices(width, 0);
    std::vector<std::uint8_t> rgb(width * 3);
    std::vector<std::uint8_t> blankRgb(width * 3);
    // Rows the data never writes keep index 0, so one blank RGB row built from that index serves
    // every skipped row.
    rows.convertRow(indices.data(), blankRgb.data());
    sink.setBottomUp(true);
    std::int64_t y = 0;
    std::int64_t x = 0;
    bool touched = false;     // the current row holds pixels of the data
    std::int64_t blanks = 0;  // skipped rows not yet handed on
    auto flushBlanks = [&] {
        sink.pushRows(blankRgb.data(), blanks);
        blanks = 0;
    };
    // Ends the current row and skips `more` rows after it.
    auto nextRows = [&](std::int64_t more) {
        if (touched) {
            flushBlanks();
            rows.convertRow(indices.data(), rgb.data());
            sink.pushRow(rgb.data());
            std::fill(indices.begin(), indices.end(), 0);
            touched = false;
        } else {
            ++blanks;
        }
        // Skipped rows are clamped to the rows that remain after the current one, so blanks plus
        // pushed rows never exceed the height; y itself may run past it, which ends the loop.
        blanks += std::max<std::int64_t>(0, std::min<std::int64_t>(more, m_format.height - y - 1));
        y += 1 + more;
    };
    auto write = [&](std::int64_t count, auto pixel) {
        const std::int64_t end = std::min<std::int64_t>(x + count, static_cast<std::int64_t>(width));
        for (std::int64_t at = x; at < end; ++at)
            indices[static_cast<std::size_t>(at)] = pixel(at - x);
        // A row counts as touched only if some pixel landed inside the width; a run wholly past
        // the right edge leaves it blank.
        touched = touched || x < end;
    };
    std::size_t pos = 0;
    while (pos + 2 <= data.size() && y < m_format.height) {
        const unsigned count = data[pos];
        const std::uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            write(count, [&](std::int64_t i) -> std::uint8_t {
                return bits == 8 ? value : ((i & 1) ? (value & 0x0F) : (value >> 4));
            });
            x += count;
            continue;
        }
        if (value == 0) { // end of line
            nextRows(0);
            x = 0;
        } else if (value == 1) { // end of bitmap: the rest is skipped
            break;
        } else if (value == 2) { // delta: right and up
            if (pos + 2 > data.size())
                break;
            const std::uint8_t dx = data[pos], dy = data[pos + 1];
            pos += 2;
            // A delta of dy rows ends the current row and skips dy - 1 whole rows, landing on a
            // new row at the same x; a delta with dy 0 only moves right.
            if (dy > 0)
                nextRows(dy - 1);
            x += dx;
        } else { // absolute run, padded to a 16-bit boundary
            const std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
            if (pos + bytes > data.size())
                break;
            const std::uint8_t* run = data.data() + pos;
            write(value, [&](std::int64_t i) -> std::uint8_t {
                return bits == 8 ? run[i] : ((i & 1) ? (run[i / 2] & 0x0F) : (run[i / 2] >> 4));
            });
            x += value;
            pos += (bytes + 1) & ~std::size_t{1};
        }
    }
    // After the end mark, or when the data stops early, the current row and every row above it are
    // handed on as well.
    if (y < m_format.height)
        nextRows(m_format.height - y - 1);
    // Pending blanks are pushed last, so the sink receives exactly height rows.
    flushBlanks();
    return true;
}

bool BmpSource::decode(RowResampler& sink) {
    // A width of 0 means open never succeeded, since parseDib refuses a width of 0.
    if (m_format.width == 0)
        return fail("no bitmap header was read");
    if (m_format.runLength)
        return decodeRunLength(sink);
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(m_format.usedRowBytes));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(m_format.width) * 3);
    for (int y = 0; y < m_format.height; ++y) {
        // The sink is fed the top row first; for bottom-up files that is the last stored row.
        const std::int64_t fileRow = m_format.topDown ? y : m_format.height - 1 - y;
        const std::int64_t offset = m_pixelOffset + fileRow * static_cast<std::int64_t>(m_format.rowBytes);
        if (!m_file.readAt(offset, stored.data(), stored.size()))
            return fail("cannot read the bitmap pixels");
        m_format.convertRow(stored.data(), rgb.data());
        sink.pushRow(rgb.data());
    }
    return true;
}

bool decodeIcon(const std::filesystem::path& path, Bitmap& out, std::string& error,
                const DecodeLimits& limits) {
    InputFile file;
    if (!file.open(path)) {
        error = "cannot open the file";
        return false;
    }
    const std::int64_t size = file.size();
    std::uint8_t head[6];
    // The directory header: a reserved 0, type 1 or 2, then a non-zero entry count.
    if (size < 6 || !file.readAt(0, head, 6) || u16(head) != 0 ||
        (u16(head + 2) != 1 && u16(head + 2) != 2) || u16(head + 4) == 0) {
        error = "not an icon file";
        return false;
    }
    const int count = u16(head + 4);
    std::vector<std::uint8_t> dir(static_cast<std::size_t>(count) * 16);
    if (!file.readAt(6, dir.data(), dir.size())) {
        error = "the icon directory is cut short";
        return false;
    }
    // Pick the largest image (then the deepest) whose data is a bitmap; PNG-compressed entries are
    // passed over. Only the headers are read while choosing.
    DibFormat bestFormat;
    std::size_t bestHeader = 0;
    std::uint32_t bestOffset = 0, bestBytes = 0;
    // At most 256 entries are examined, though the whole directory is read.
    for (int i = 0; i < std::min(count, 256); ++i) {
        const std::uint8_t* e = dir.data() + static_cast<std::size_t>(i) * 16;
        const std::uint32_t bytes = u32(e + 8), offset = u32(e + 12);
        // Entries smaller than a 40-byte header, larger than the buffer limit or reaching past the
        // end of the file are skipped.
        if (bytes < 40 || bytes > limits.maxBufferBytes || static_cast<std::int64_t>(offset) + bytes > size)
            continue;
        std::uint8_t header[124 + 16 + 256 * 4];
        const std::size_t headerRead = std::min<std::size_t>(bytes, sizeof header);
        // Entry data starting with 0x89 is treated as PNG and passed over.
        if (!file.readAt(offset, header, headerRead) || header[0] == 0x89)
            continue;
        DibFormat format;
        std::size_t headerBytes = 0;
        std::string ignored;
        if (!parseDib(header, headerRead, true, limits, format, headerBytes, ignored))
            continue;
        // The colour pixels must fit inside the entry; the mask is checked later and may be
        // absent.
        if (headerBytes + format.rowBytes * static_cast<std::uint64_t>(format.height) > bytes)
            continue;
        const std::uint64_t area = static_cast<std::uint64_t>(format.width) * format.height;
        const std::uint64_t bestArea = static_cast<std::uint64_t>(bestFormat.width) * bestFormat.height;
        // A larger area wins, then a deeper pixel; on a full tie the earlier entry stays.
        // bestBytes is 0 only until the first entry is taken.
        if (bestBytes == 0 || area > bestArea ||
            (area == bestArea && format.bitsPerPixel > bestFormat.bitsPerPixel)) {
            bestFormat = std::move(format);
            bestHeader = headerBytes;
            bestOffset = offset;
            bestBytes = bytes;
        }
    }
    std::vector<std::uint8_t> best;
    if (bestBytes != 0) {
        best.resize(bestBytes);
        if (!file.readAt(bestOffset, best.data(), best.size()))
            best.clear();
    }
    if (best.empty()) {
        error = "the icon holds no image that can be read";
        return false;
    }
    const DibFormat& f = bestFormat;
    const std::uint8_t* pixels = best.data() + bestHeader;
    // The AND mask is one bit per pixel with rows padded to 32 bits, stored after the colour
    // pixels.
    const std::uint64_t maskRowBytes = ((static_cast<std::uint64_t>(f.width) + 31) / 32) * 4;
    const std::uint64_t maskOffset = bestHeader + f.rowBytes * static_cast<std::uint64_t>(f.height);
    // The mask is used only if all of it lies within the entry; otherwise every pixel is opaque
    // unless the image carries alpha.
    const bool hasMask = maskOffset + maskRowBytes * static_cast<std::uint64_t>(f.height) <= best.size();
    bool hasAlpha = false;
    // A 32-bit image counts as having alpha only if some alpha byte is non-zero; one whose alpha
    // bytes are all 0 falls back to the mask instead of vanishing.
    if (f.bitsPerPixel == 32)
        for (int y = 0; y < f.height && !hasAlpha; ++y)
            for (int x = 0; x < f.width && !hasAlpha; ++x)
                hasAlpha = pixels[static_cast<std::uint64_t>(y) * f.rowBytes +
                                  static_cast<std::uint64_t>(x) * 4 + 3] != 0;
    // The new bitmap starts white; each pixel below is then blended against white.
    out = Bitmap(f.width, f.height);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(f.width) * 3);
    for (int y = 0; y < f.height; ++y) {
        const int storedRow = f.height - 1 - y; // icon images are stored bottom-up
        const std::uint8_t* stored = pixels + static_cast<std::uint64_t>(storedRow) * f.rowBytes;
        f.convertRow(stored, rgb.data());
        std::uint8_t* target = out.row(y);
        for (int x = 0; x < f.width; ++x) {
            int alpha = 255;
            if (hasAlpha)
                alpha = stored[x * 4 + 3];
            else if (hasMask) {
                const std::uint8_t* mask =
                    best.data() + maskOffset + static_cast<std::uint64_t>(storedRow) * maskRowBytes;
                // A set mask bit makes the pixel fully transparent, so it comes out white.
                if ((mask[x >> 3] >> (7 - (x & 7))) & 1)
                    alpha = 0;
            }
            // Blends over white with rounding: a black channel at alpha 128 gives (0 + 255*127 +
            // 127)/255 = 127.
            for (int c = 0; c < 3; ++c)
                target[x * 3 + c] =
                    static_cast<std::uint8_t>((rgb[x * 3 + c] * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return true;
}

} // namespace veritan
