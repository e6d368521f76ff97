#pragma once
// The picture type of the thumbnail layer: 24-bit RGB rows, each padded to a multiple of four bytes
// so that a GUI image can wrap the rows without copying.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veritan {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Left and top inclusive, right and bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Bitmap {
public:
    Bitmap() = default;
    // Throws VeritanError for a negative size or one whose rows would not fit in memory addressing.
    Bitmap(int width, int height, Rgb fill = kWhite);

    int width() const { return m_width; }
    int height() const { return m_height; }
    Size size() const { return {m_width, m_height}; }
    // Bytes from one row to the next (width * 3 rounded up to a multiple of 4).
    std::size_t stride() const { return m_stride; }
    bool empty() const { return m_width <= 0 || m_height <= 0; }

    std::uint8_t* row(int y) { return m_data.data() + static_cast<std::size_t>(y) * m_stride; }
    const std::uint8_t* row(int y) const { return m_data.data() + static_cast<std::size_t>(y) * m_stride; }
    const std::uint8_t* data() const { return m_data.data(); }

    Rgb pixel(int x, int y) const;
    void setPixel(int x, int y, Rgb colour);
    void fill(Rgb colour);
    void fillRect(Rect rect, Rgb colour);

private:
    int m_width = 0;
    int m_height = 0;
    std::size_t m_stride = 0;
    std::vector<std::uint8_t> m_data;
};

// Stretches a source of srcWidth x srcHeight pixels, fed row by row from the top, into `rect` of
// `dest`; each target pixel is the area-weighted mean of the source pixels it covers, so a large
// reduction never skips detail and the source never has to be held whole in memory. Parts of `rect`
// outside `dest` are not drawn. Memory and the work per call are bounded by the source width and the
// target, never by the source height: a run of equal rows is taken at once.
class RowResampler {
public:
    RowResampler(int srcWidth, int srcHeight, Bitmap& dest, Rect rect);

    // The rows come bottom first (as bitmaps store them); before the first row only.
    void setBottomUp(bool bottomUp) { m_bottomUp = bottomUp; }
    // `rgb` holds srcWidth pixels of 3 bytes. Rows past srcHeight are ignored.
    void pushRow(const std::uint8_t* rgb) { pushRows(rgb, 1); }
    // `count` source rows, all equal to `rgb`.
    void pushRows(const std::uint8_t* rgb, std::int64_t count);
    bool finished() const { return m_rowsIn >= m_srcHeight; }
    int srcWidth() const { return m_srcWidth; }

private:
    struct Span {
        int first = 0;
        int count = 0;
        std::size_t weights = 0; // offset into the weight table
    };
    static void buildSpans(int srcLen, int dstLen, std::vector<Span>& spans, std::vector<float>& weights);
    void emitRow(int outRow);

    int m_srcWidth;
    int m_srcHeight;
    Bitmap& m_dest;
    Rect m_rect;
    bool m_bottomUp = false;
    double m_scale = 1;              // source rows per target row
    std::vector<Span> m_hSpans;
    std::vector<float> m_hWeights;
    std::vector<float> m_reduced;    // the last row pushed, horizontally reduced
    std::vector<double> m_acc;       // the target row being gathered (only one is open at a time)
    double m_accWeight = 0;
    std::int64_t m_rowsIn = 0;
    int m_nextOut = 0;
};

// Stretches all of `src` into `rect` of `dest`. An empty source or rectangle draws nothing.
void stretchDraw(const Bitmap& src, Bitmap& dest, Rect rect);

} // namespace veritan
