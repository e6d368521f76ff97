/*
 * Makes the picture files the thumbnail tests read, at run time: a temporary folder per test,
 * photo-like synthetic pixels, and writers for JPEG through libjpeg, TIFF through libtiff, and BMP
 * and ICO assembled byte by byte. The BMP and ICO writers share infoHeader, dibRow and the
 * little-endian put helpers, so both store the same row layout. Pixels always come from a Bitmap
 * or a colour callback, and writeJpeg asks the callback for one row at a time. Failures to create
 * or write a file throw std::runtime_error.
 */
#include "ImageFixtures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>

namespace veritan::testing {

TempFolder::TempFolder() {
    // The process id plus a counter shared by every instance keeps folder names apart between
    // parallel test processes and between folders within one process.
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("veritan-thumbs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears anything left under the same name by an earlier run that had the same process id.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    // The error_code overload does not throw, so a failed cleanup cannot escape the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

Bitmap makeBitmap(int width, int height, const std::function<Rgb(int, int)>& colour) {
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.setPixel(x, y, colour(x, y));
    return b;
}

namespace {

// Mixes the coordinates and seed into 32 bits; unsigned arithmetic wraps, so large inputs are
// fine, and equal inputs always give the same value.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Bilinear interpolation between hashed values at the four corners of the grid cell holding (x,
// y). With cell 64 and x = 96, gx is 1 and fx is 0.5, so the top edge is the mean of corners 1 and
// 2. The result lies between 0 and 1.
double valueNoise(int x, int y, int cell, std::uint32_t seed) {
    const int gx = x / cell, gy = y / cell;
    const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
    const auto v = [&](int a, int b) { return (hash(gx + a, gy + b, seed) & 0xFFFF) / 65535.0; };
    const double top = v(0, 0) * (1 - fx) + v(1, 0) * fx;
    const double bottom = v(0, 1) * (1 - fx) + v(1, 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Rounds to the nearest integer after clamping, so a value such as 270.4 becomes 255 and -3
// becomes 0.
std::uint8_t clampByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

} // namespace

Rgb photoPixel(int x, int y, std::uint32_t seed) {
    // Large 64-pixel features weighted 0.6 plus fine 7-pixel detail weighted 0.4, keeping texture
    // between 0 and 1.
    const double texture = valueNoise(x, y, 64, seed) * 0.6 + valueNoise(x, y, 7, seed + 1) * 0.4;
    // Per-pixel grain from -12 to 12: the remainder modulo 25 runs from 0 to 24 before 12 is taken
    // off.
    const double grain = static_cast<int>(hash(x, y, seed + 2) % 25) - 12;
    // The horizon swings between 920 and 1280, so images no taller than 920 rows, such as 640 by
    // 480, are sky and buildings only.
    const double horizon = 1100 + 180 * std::sin(x / 310.0);
    double r, g, b;
    if (y < horizon) { // sky with clouds
        r = 120 + 90 * texture + y * 0.02;
        g = 160 + 70 * texture;
        b = 220 + 30 * texture;
    } else { // ground
        r = 110 + 80 * texture;
        g = 90 + 60 * texture;
        b = 60 + 40 * texture;
    }
    // Buildings: hard edges and a grid of windows.
    const int block = x / 260;
    // Every third 260-pixel column block, those with block % 3 == 1, holds a building whose top
    // lies between rows 500 and 999, chosen per block by the hash.
    if (block % 3 == 1 && y > 500 + static_cast<int>(hash(block, 0, seed) % 500)) {
        // Windows cover 22 of every 40 columns and 28 of every 52 rows, giving dark rectangles
        // with hard edges on a light wall.
        const bool window = (x % 40) < 22 && (y % 52) < 28;
        r = g = b = window ? 50 + 40 * texture : 170 + 40 * texture;
    }
    return {clampByte(r + grain), clampByte(g + grain), clampByte(b + grain)};
}

namespace {

// pub must stay the first member: libjpeg hands back only the jpeg_error_mgr pointer, and
// error_exit casts it to the whole struct to reach jump.
struct JpegWriteError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

} // namespace

void writeJpeg(const std::filesystem::path& path, int width, int height,
               const std::function<Rgb(int, int)>& colour, const JpegOptions& options) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot create " + path.string());
    jpeg_compress_struct cinfo{};
    JpegWriteError err{};
    cinfo.err = jpeg_std_error(&err.pub);
    // Replaces libjpeg's default of ending the process on a fatal error with a jump back to the
    // setjmp below.
    err.pub.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegWriteError*>(c->err)->jump, 1);
    };
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    // Returns non-zero only when error_exit jumps here; the compressor is then destroyed, the file
    // closed and an exception thrown.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
        throw std::runtime_error("cannot write " + path.string());
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = options.greyscale ? 1 : 3;
    cinfo.in_color_space = options.greyscale ? JCS_GRAYSCALE : JCS_RGB;
    // Defaults must be set after the colour space, which they depend on, and before quality and
    // progression, which override them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            if (options.greyscale)
                row[static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
            else {
                row[static_cast<std::size_t>(x) * 3] = c.r;
                row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
                row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

namespace {

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Squared RGB distance; on a tie the earlier index wins, and an empty palette yields 0.
int nearestIndex(const std::vector<Rgb>& palette, Rgb c) {
    int best = 0, bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// A 40-byte info header with no compression; height may be negative, and colours is the palette
// count, 0 when there is no palette.
std::string infoHeader(int width, int height, int bpp, std::uint32_t colours) {
    std::string h;
    put32(h, 40);
    put32(h, static_cast<std::uint32_t>(width));
    put32(h, static_cast<std::uint32_t>(height));
    put16(h, 1);
    put16(h, static_cast<unsigned>(bpp));
    put32(h, 0); // BI_RGB
    put32(h, 0);
    put32(h, 2835);
    put32(h, 2835);
    put32(h, colours);
    put32(h, 0);
    return h;
}

// One stored row of `image` at `bpp` (padded to 4 bytes).
std::string dibRow(const Bitmap& image, int y, int bpp, const std::vector<Rgb>& palette) {
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32
    // * 4 = 32 bytes.
    const std::size_t rowBytes = ((static_cast<std::size_t>(image.width()) * bpp + 31) / 32) * 4;
    std::string row(rowBytes, '\0');
    for (int x = 0; x < image.width(); ++x) {
        const Rgb c = image.pixel(x, y);
        switch (bpp) {
        case 1:
            // One bit per pixel, the leftmost pixel in the high bit of each byte.
            row[x >> 3] = static_cast<char>(row[x >> 3] | (nearestIndex(palette, c) << (7 - (x & 7))));
            break;
        case 4:
            // Even x takes the high nibble and odd x the low one.
            row[x >> 1] = static_cast<char>(row[x >> 1] | (nearestIndex(palette, c) << ((x & 1) ? 0 : 4)));
            break;
        case 8:
            row[x] = static_cast<char>(nearestIndex(palette, c));
            break;
        case 16: {
            // Five bits per channel, red in bits 10 to 14, stored low byte first.
            const unsigned v = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
            row[x * 2] = static_cast<char>(v & 0xFF);
            row[x * 2 + 1] = static_cast<char>(v >> 8);
            break;
        }
        case 24:
        case 32: {
            // Channels are stored blue, green, red; at 32 bits the fourth byte stays 0 from the
            // zero-filled row.
            const int n = bpp / 8;
            row[x * n] = static_cast<char>(c.b);
            row[x * n + 1] = static_cast<char>(c.g);
            row[x * n + 2] = static_cast<char>(c.r);
            break;
        }
        // Any other depth throws, but only once a pixel is reached, so an image of width 0 passes.
        default:
            throw std::invalid_argument("bits per pixel");
        }
    }
    return row;
}

// Each entry is four bytes: blue, green, red and a zero byte.
std::string paletteBytes(const std::vector<Rgb>& palette) {
    std::string s;
    for (const Rgb& c : palette) {
        s += static_cast<char>(c.b);
        s += static_cast<char>(c.g);
        s += static_cast<char>(c.r);
        s += '\0';
    }
    return s;
}

} // namespace

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    // trunc replaces any previous content; a failed write is reported through the stream state
    // checked below.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBmp(const std::filesystem::path& path, const Bitmap& image, int bpp,
              const std::vector<Rgb>& palette, bool topDown) {
    // A palette is stored only for 1, 4 and 8 bits; deeper images get none and declare 0 colours.
    const std::string pal = bpp <= 8 ? paletteBytes(palette) : std::string();
    std::string pixels;
    for (int i = 0; i < image.height(); ++i)
        pixels += dibRow(image, topDown ? i : image.height() - 1 - i, bpp, palette);
    std::string file = "BM";
    // Pixels start after the 14-byte file header, the 40-byte info header and the palette; the
    // file-size field adds the pixel bytes to that.
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(pal.size());
    put32(file, offset + static_cast<std::uint32_t>(pixels.size()));
    put32(file, 0);
    put32(file, offset);
    file += infoHeader(image.width(), topDown ? -image.height() : image.height(), bpp,
                       bpp <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0);
    file += pal;
    file += pixels;
    writeBytes(path, file);
}

void writeIco(const std::filesystem::path& path, const std::vector<IconImage>& images) {
    std::vector<std::string> blobs;
    for (const IconImage& icon : images) {
        if (icon.pngEntry) {
            // The PNG entry is the 8-byte PNG signature followed by 64 zero bytes, and the
            // directory declares it as 256 by 256.
            blobs.push_back(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
            continue;
        }
        const Bitmap& im = icon.image;
        const int bpp = icon.alpha.empty() ? 24 : 32;
        // Twice the height, because the entry holds the colour rows followed by the mask rows.
        std::string blob = infoHeader(im.width(), im.height() * 2, bpp, 0);
        for (int i = im.height() - 1; i >= 0; --i) {
            std::string row = dibRow(im, i, bpp, {});
            if (bpp == 32)
                for (int x = 0; x < im.width(); ++x)
                    row[x * 4 + 3] =
                        static_cast<char>(icon.alpha[static_cast<std::size_t>(i * im.width() + x)]);
            blob += row;
        }
        // One mask bit per pixel, rows padded to 4 bytes: width 16 gives (16 + 31) / 32 * 4 = 4
        // bytes.
        const std::size_t maskBytes = ((static_cast<std::size_t>(im.width()) + 31) / 32) * 4;
        for (int i = im.height() - 1; i >= 0; --i) {
            std::string row(maskBytes, '\0');
            for (int x = 0; x < im.width(); ++x)
                if (!icon.transparent.empty() &&
                    icon.transparent[static_cast<std::size_t>(i * im.width() + x)])
                    row[x >> 3] = static_cast<char>(row[x >> 3] | (1 << (7 - (x & 7))));
            blob += row;
        }
        blobs.push_back(blob);
    }
    std::string file;
    put16(file, 0);
    put16(file, 1);
    put16(file, static_cast<unsigned>(images.size()));
    // Image data starts after the 6-byte header and 16 bytes per entry, so with two images the
    // first blob lies at 38 and each later one follows the previous blob.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].pngEntry ? 256 : images[i].image.width();
        const int h = images[i].pngEntry ? 256 : images[i].image.height();
        // A width or height of 256 or more is stored as 0.
        file += static_cast<char>(w >= 256 ? 0 : w);
        file += static_cast<char>(h >= 256 ? 0 : h);
        file += '\0';
        file += '\0';
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<std::uint32_t>(blobs[i].size()));
        put32(file, offset);
        offset += static_cast<std::uint32_t>(blobs[i].size());
    }
    for (const std::string& b : blobs)
        file += b;
    writeBytes(path, file);
}

void writeTiff(const std::filesystem::path& path, const std::vector<TiffPage>& pages) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        throw std::runtime_error("cannot create " + path.string());
    // Sixteen fixed colours for 4-bit palette pages; pixels take the index of the nearest one.
    const std::vector<Rgb> palette4 = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                       {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (const TiffPage& page : pages) {
        const Bitmap& im = page.image;
        const int w = im.width(), h = im.height();
        int samples = 3, bits = 8, photometric = PHOTOMETRIC_RGB;
        switch (page.kind) {
        case TiffKind::Rgb:
            break;
        case TiffKind::YCbCrJpeg:
            photometric = PHOTOMETRIC_YCBCR;
            break;
        case TiffKind::Grey:
            samples = 1;
            photometric = PHOTOMETRIC_MINISBLACK;
            break;
        case TiffKind::Bilevel:
            samples = 1;
            bits = 1;
            photometric = PHOTOMETRIC_MINISWHITE;
            break;
        case TiffKind::Palette4:
            samples = 1;
            bits = 4;
            photometric = PHOTOMETRIC_PALETTE;
            break;
        }
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(samples));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bits));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(page.compression));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(photometric));
        TIFFSetField(
            tif, TIFFTAG_PLANARCONFIG,
            static_cast<std::uint16_t>(page.planarSeparate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
        // Only files of more than one page mark their pages: the first as 0 and every later one as
        // 1.
        if (pages.size() > 1)
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE,
                         static_cast<std::uint32_t>(&page == &pages.front() ? 0 : 1));
        if (page.kind == TiffKind::YCbCrJpeg) {
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        std::vector<std::uint16_t> map[3];
        if (page.kind == TiffKind::Palette4) {
            for (int c = 0; c < 3; ++c)
                for (const Rgb& p : palette4)
                    map[c].push_back(static_cast<std::uint16_t>((c == 0 ? p.r : c == 1 ? p.g : p.b) * 257));
            TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
        }
        // Packed samples of one row for one plane (-1: all samples interleaved).
        const auto packRow = [&](int y, int plane, std::vector<std::uint8_t>& out) {
            // One sample per pixel for a single plane, otherwise all samples interleaved; the row
            // is zero-filled and rounded up to whole bytes, so bits can be ORed in.
            const int n = plane >= 0 ? 1 : samples;
            out.assign((static_cast<std::size_t>(w) * n * bits + 7) / 8, 0);
            for (int x = 0; x < w; ++x) {
                const Rgb c = im.pixel(x, y);
                const std::uint8_t grey = static_cast<std::uint8_t>((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
                switch (page.kind) {
                case TiffKind::Rgb:
                case TiffKind::YCbCrJpeg:
                    if (plane >= 0)
                        out[static_cast<std::size_t>(x)] = plane == 0 ? c.r : plane == 1 ? c.g : c.b;
                    else {
                        out[static_cast<std::size_t>(x) * 3] = c.r;
                        out[static_cast<std::size_t>(x) * 3 + 1] = c.g;
                        out[static_cast<std::size_t>(x) * 3 + 2] = c.b;
                    }
                    break;
                case TiffKind::Grey:
                    out[static_cast<std::size_t>(x)] = grey;
                    break;
                case TiffKind::Bilevel:
                    if (grey < 128)
                        out[static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                    break;
                case TiffKind::Palette4:
                    out[static_cast<std::size_t>(x >> 1)] |=
                        static_cast<std::uint8_t>(nearestIndex(palette4, c) << ((x & 1) ? 0 : 4));
                    break;
                }
            }
        };
        std::vector<std::uint8_t> row;
        const int planes = page.planarSeparate ? samples : 1;
        if (page.tiled) {
            const int tile = 16;
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(tile));
            TIFFSetField(tif, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(tile));
            const std::size_t bytesPerPixel = static_cast<std::size_t>(samples) * bits / 8;
            // Tiles are 16 by 16; each tile is zero-filled first, so parts past the right or
            // bottom edge stay 0.
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(tile) * tile * bytesPerPixel);
            for (int ty = 0; ty < h; ty += tile)
                for (int tx = 0; tx < w; tx += tile) {
                    std::fill(buffer.begin(), buffer.end(), 0);
                    for (int y = ty; y < std::min(h, ty + tile); ++y) {
                        // Tiles are always filled from interleaved rows and written as plane 0.
                        packRow(y, -1, row);
                        for (int x = tx; x < std::min(w, tx + tile); ++x)
                            std::copy_n(row.data() + static_cast<std::size_t>(x) * bytesPerPixel,
                                        bytesPerPixel,
                                        buffer.data() + (static_cast<std::size_t>(y - ty) * tile + (x - tx)) *
                                                            bytesPerPixel);
                    }
                    TIFFWriteTile(tif, buffer.data(), static_cast<std::uint32_t>(tx),
                                  static_cast<std::uint32_t>(ty), 0, 0);
                }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                         static_cast<std::uint32_t>(page.rowsPerStrip > 0 ? page.rowsPerStrip : h));
            // With separate planes every row of plane 0 is written, then every row of plane 1, and
            // so on.
            for (int plane = 0; plane < planes; ++plane)
                for (int y = 0; y < h; ++y) {
                    packRow(y, page.planarSeparate ? plane : -1, row);
                    if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y),
                                          static_cast<std::uint16_t>(plane)) < 0)
                        throw std::runtime_error("cannot write a TIFF line");
                }
        }
        // Ends this page's directory so the next page's fields start a new one; TIFFClose below
        // writes the last one out.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

} // namespace veritan::testing
