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
    const int left = std::max(rect.left, 0), right = std::min(rect.right, m_width);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, m_height);
    if (left >= right || top >= bottom)
        return;
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* p = row(y) + static_cast<std::size_t>(left) * 3;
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
        m_srcHeight = 0; // nothing to draw; every row is ignored
        return;
    }
    buildSpans(m_srcWidth, rect.width(), m_hSpans, m_hWeights);
    buildSpans(m_srcHeight, rect.height(), m_vSpans, m_vWeights);
    for (const Span& s : m_vSpans)
        m_ringRows = std::max(m_ringRows, s.count);
    m_ring.assign(static_cast<std::size_t>(m_ringRows) * static_cast<std::size_t>(rect.width()) * 3, 0.0f);
}

void RowResampler::pushRow(const std::uint8_t* rgb) {
    if (m_rowsIn >= m_srcHeight)
        return;
    const int outWidth = m_rect.width();
    float* slot = m_ring.data() + static_cast<std::size_t>(m_rowsIn % m_ringRows) * outWidth * 3;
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
    const int lastIn = m_rowsIn++;
    while (m_nextOut < m_rect.height()) {
        const Span& span = m_vSpans[static_cast<std::size_t>(m_nextOut)];
        if (span.first + span.count - 1 > lastIn)
            break;
        emitRow(m_nextOut++);
    }
}

void RowResampler::emitRow(int outRow) {
    const int y = m_rect.top + outRow;
    if (y < 0 || y >= m_dest.height())
        return;
    const Span& span = m_vSpans[static_cast<std::size_t>(outRow)];
    const float* w = m_vWeights.data() + span.weights;
    const int outWidth = m_rect.width();
    std::uint8_t* out = m_dest.row(y);
    for (int j = 0; j < outWidth; ++j) {
        const int x = m_rect.left + j;
        if (x < 0 || x >= m_dest.width())
            continue;
        float acc[3] = {0, 0, 0};
        for (int k = 0; k < span.count; ++k) {
            const float* slot = m_ring.data() +
                                static_cast<std::size_t>((span.first + k) % m_ringRows) * outWidth * 3 +
                                static_cast<std::size_t>(j) * 3;
            acc[0] += w[k] * slot[0];
            acc[1] += w[k] * slot[1];
            acc[2] += w[k] * slot[2];
        }
        for (int c = 0; c < 3; ++c)
            out[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
    }
}

void stretchDraw(const Bitmap& src, Bitmap& dest, Rect rect) {
    if (src.empty())
        return;
    RowResampler resampler(src.width(), src.height(), dest, rect);
    for (int y = 0; y < src.height(); ++y)
        resampler.pushRow(src.row(y));
}

} // namespace veritan
