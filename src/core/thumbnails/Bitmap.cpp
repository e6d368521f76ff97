/*
 * Holds an RGB image in rows of three bytes per pixel and scales one image into a rectangle of
 * another. RowResampler takes the source one row at a time: each row is first reduced to the
 * target width with precomputed spans and weights, then added into the open target row in
 * proportion to the vertical overlap. A target row is written as soon as the source rows covering
 * it are in. So a source never has to be held whole, and stretchDraw only feeds an existing Bitmap
 * through it.
 */
#include "thumbnails/Bitmap.h"

#include "base/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace veritan {

Bitmap::Bitmap(int width, int height, Rgb fill) {
    if (width < 0 || height < 0)
        throw VeritanError("bitmap size is negative");
    // Rows are padded to a multiple of four bytes, e.g. width 5 gives 15 bytes and a stride of 16;
    // the arithmetic is 64-bit so width * 3 cannot overflow int.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
    const std::uint64_t bytes = stride * static_cast<std::uint64_t>(height);
    if (bytes > std::numeric_limits<std::size_t>::max() / 2)
        throw VeritanError("bitmap too large");
    m_width = width;
    m_height = height;
    m_stride = static_cast<std::size_t>(stride);
    m_data.resize(static_cast<std::size_t>(bytes));
    this->fill(fill);
}

Rgb Bitmap::pixel(int x, int y) const {
    // Coordinates are not clamped here, so callers keep x and y inside the bitmap.
    const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

void Bitmap::setPixel(int x, int y, Rgb colour) {
    std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 3;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void Bitmap::fill(Rgb colour) {
    fillRect({0, 0, m_width, m_height}, colour);
}

void Bitmap::fillRect(Rect rect, Rgb colour) {
    // The rectangle is clipped to the bitmap with right and bottom exclusive; one lying wholly
    // outside draws nothing.
    const int left = std::max(rect.left, 0), right = std::min(rect.right, m_width);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, m_height);
    if (left >= right || top >= bottom)
        return;
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* p = row(y) + static_cast<std::size_t>(left) * 3;
        // A grey has three equal bytes, so the whole run can be set with one memset.
        if (colour.r == colour.g && colour.g == colour.b) {
            std::memset(p, colour.r, static_cast<std::size_t>(right - left) * 3);
            continue;
        }
        for (int x = left; x < right; ++x, p += 3) {
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    }
}

// For each target index, the source indices it covers and the share of each: target pixel j spans
// [j * s, (j + 1) * s) of the source with s = srcLen / dstLen. Enlarging uses the same rule, which
// repeats source pixels and blends only where a target pixel straddles two of them.
void RowResampler::buildSpans(int srcLen, int dstLen, std::vector<Span>& spans, std::vector<float>& weights) {
    // All spans share one flat weights vector, and each span stores its offset into it. For 5
    // source pixels to 2, s = 2.5: pixel 0 covers 0..2 with 1, 1, 0.5, normalised to 0.4, 0.4,
    // 0.2. For 2 to 3, pixel 1 covers 0.667..1.333 and gets 0.5 from each side.
    spans.resize(static_cast<std::size_t>(dstLen));
    weights.clear();
    const double scale = static_cast<double>(srcLen) / dstLen;
    for (int j = 0; j < dstLen; ++j) {
        const double a = j * scale;
        const double b = (j + 1) * scale;
        int first = static_cast<int>(std::floor(a));
        int last = static_cast<int>(std::ceil(b)) - 1;
        first = std::clamp(first, 0, srcLen - 1);
        last = std::clamp(last, first, srcLen - 1);
        Span& span = spans[static_cast<std::size_t>(j)];
        span.first = first;
        span.weights = weights.size();
        double total = 0;
        for (int i = first; i <= last; ++i) {
            const double w = std::min(b, i + 1.0) - std::max(a, static_cast<double>(i));
            weights.push_back(static_cast<float>(std::max(w, 0.0)));
            total += std::max(w, 0.0);
        }
        span.count = last - first + 1;
        // Should clamping leave no overlap, the first covered pixel takes the full weight so the
        // sum stays 1.
        if (total <= 0) {
            weights[span.weights] = 1.0f;
            total = 1.0;
        }
        for (int k = 0; k < span.count; ++k)
            weights[span.weights + static_cast<std::size_t>(k)] /= static_cast<float>(total);
    }
}

RowResampler::RowResampler(int srcWidth, int srcHeight, Bitmap& dest, Rect rect)
    : m_srcWidth(std::max(srcWidth, 0)), m_srcHeight(std::max(srcHeight, 0)), m_dest(dest), m_rect(rect) {
    if (m_srcWidth == 0 || m_srcHeight == 0 || rect.width() <= 0 || rect.height() <= 0) {
        // The early return leaves the spans unbuilt, so pushRows must stop before using them.
        m_srcHeight = 0; // nothing to draw; every row is ignored
        return;
    }
    buildSpans(m_srcWidth, rect.width(), m_hSpans, m_hWeights);
    m_scale = static_cast<double>(m_srcHeight) / rect.height();
    // m_reduced holds the latest row reduced to target width; m_acc sums weighted rows for the
    // open target row.
    m_reduced.assign(static_cast<std::size_t>(rect.width()) * 3, 0.0f);
    m_acc.assign(m_reduced.size(), 0.0);
}

void RowResampler::pushRows(const std::uint8_t* rgb, std::int64_t count) {
    if (count <= 0 || m_rowsIn >= m_srcHeight)
        return;
    // The row at rgb stands for `count` consecutive source rows of the same content and is reduced
    // once. Rows beyond the source height are dropped.
    count = std::min<std::int64_t>(count, m_srcHeight - m_rowsIn);
    const int outWidth = m_rect.width();
    float* slot = m_reduced.data();
    for (int j = 0; j < outWidth; ++j) {
        const Span& span = m_hSpans[static_cast<std::size_t>(j)];
        const float* w = m_hWeights.data() + span.weights;
        const std::uint8_t* p = rgb + static_cast<std::size_t>(span.first) * 3;
        float r = 0, g = 0, b = 0;
        for (int k = 0; k < span.count; ++k, p += 3) {
            r += w[k] * p[0];
            g += w[k] * p[1];
            b += w[k] * p[2];
        }
        slot[j * 3] = r;
        slot[j * 3 + 1] = g;
        slot[j * 3 + 2] = b;
    }
    // The rows [from, to) of the source fall into target rows from m_nextOut on; every target row they
    // complete is written at once, the one they end inside stays open.
    const double from = static_cast<double>(m_rowsIn);
    m_rowsIn += count;
    const double to = static_cast<double>(m_rowsIn);
    const bool all = m_rowsIn >= m_srcHeight;
    const int outHeight = m_rect.height();
    while (m_nextOut < outHeight) {
        const double start = m_nextOut * m_scale;
        // The last target row ends exactly at the source height, so rounding of m_scale cannot
        // leave its tail uncovered.
        const double end = m_nextOut + 1 == outHeight ? static_cast<double>(m_srcHeight) : (m_nextOut + 1) * m_scale;
        const double weight = std::min(to, end) - std::max(from, start);
        if (weight > 0) {
            for (std::size_t i = 0; i < m_acc.size(); ++i)
                m_acc[i] += weight * m_reduced[i];
            m_accWeight += weight;
        }
        // E.g. 3 source rows to 2 with scale 1.5: row 0 gives target 0 weight 1 and stops. Row 1
        // adds 0.5 and completes it, then starts target 1 with 0.5. Row 2 adds 1 and, being last,
        // emits it.
        if (!all && end > to + 1e-9)
            break;
        emitRow(m_nextOut++);
    }
}

void RowResampler::emitRow(int outRow) {
    // With m_bottomUp, output row 0 goes to the bottom of the rectangle.
    const int y = m_bottomUp ? m_rect.bottom - 1 - outRow : m_rect.top + outRow;
    const int outWidth = m_rect.width();
    if (y >= 0 && y < m_dest.height()) {
        std::uint8_t* out = m_dest.row(y);
        for (int j = 0; j < outWidth; ++j) {
            const int x = m_rect.left + j;
            if (x < 0 || x >= m_dest.width())
                continue;
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = static_cast<std::size_t>(j) * 3 + static_cast<std::size_t>(c);
                // A target row that no source row reached (rounding at the very end) takes the last row.
                const double v = m_accWeight > 0 ? m_acc[i] / m_accWeight : m_reduced[i];
                // Adding 0.5 rounds to nearest, and the clamp keeps float error from wrapping the
                // byte.
                out[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
            }
        }
    }
    // Clearing the accumulator readies it for the next target row.
    std::fill(m_acc.begin(), m_acc.end(), 0.0);
    m_accWeight = 0;
}

void stretchDraw(const Bitmap& src, Bitmap& dest, Rect rect) {
    if (src.empty())
        return;
    RowResampler resampler(src.width(), src.height(), dest, rect);
    // Each source row is pushed once, from top to bottom.
    for (int y = 0; y < src.height(); ++y)
        resampler.pushRow(src.row(y));
}

} // namespace veritan
