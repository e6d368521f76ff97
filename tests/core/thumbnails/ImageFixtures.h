#pragma once
// Writers of picture files for the thumbnail tests: every fixture is made at run time in a
// temporary folder, with upper-case names as on real discs.

#include "thumbnails/Bitmap.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace veritan {

// Readable values in test failures.
inline void PrintTo(const Size& s, std::ostream* os) {
    *os << s.width << "x" << s.height;
}
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "rgb(" << +c.r << "," << +c.g << "," << +c.b << ")";
}

} // namespace veritan

namespace veritan::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// A bitmap whose pixels come from `colour(x, y)`.
Bitmap makeBitmap(int width, int height, const std::function<Rgb(int x, int y)>& colour);

// Photograph-like content: gradients, edges and noise, so that JPEG files are as dense as real ones.
Rgb photoPixel(int x, int y, std::uint32_t seed = 1);

struct JpegOptions {
    int quality = 85;
    bool greyscale = false;
    bool progressive = false;
};
// Pixels come from `colour` row by row, so a large image never sits whole in memory.
void writeJpeg(const std::filesystem::path& path, int width, int height,
               const std::function<Rgb(int x, int y)>& colour, const JpegOptions& options = {});

// A BMP file with the given bits per pixel (1, 4, 8 use `palette` and store the index of the
// nearest palette colour; 16 is 5-5-5; 24; 32 with the fourth byte 0). Bottom-up unless topDown.
void writeBmp(const std::filesystem::path& path, const Bitmap& image, int bitsPerPixel = 24,
              const std::vector<Rgb>& palette = {}, bool topDown = false);

struct IconImage {
    Bitmap image;
    // 32-bit with per-pixel alpha (alpha[i] for pixel i, row-major from the top), else 24-bit with the
    // AND mask set where transparent[i].
    std::vector<std::uint8_t> alpha;
    std::vector<bool> transparent;
    bool pngEntry = false; // stored as a (fake) PNG entry instead
};
void writeIco(const std::filesystem::path& path, const std::vector<IconImage>& images);

enum class TiffKind { Rgb, Grey, Bilevel, Palette4, YCbCrJpeg };
struct TiffPage {
    Bitmap image;
    TiffKind kind = TiffKind::Rgb;
    int compression = 1; // COMPRESSION_* value
    bool tiled = false;
    bool planarSeparate = false;
    int rowsPerStrip = 0; // 0: the whole image in one strip
};
void writeTiff(const std::filesystem::path& path, const std::vector<TiffPage>& pages);

// Writes raw bytes.
void writeBytes(const std::filesystem::path& path, const std::string& bytes);
std::string readBytes(const std::filesystem::path& path);

} // namespace veritan::testing
