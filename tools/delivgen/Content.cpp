/*
 * Generates sample deliverable content: makeJpeg paints one of four synthetic picture kinds onto
 * an RGB Canvas from a seeded Rng and a Noise field, then encodes it with libjpeg. makePdf writes
 * a one-page PDF of a title and body lines, and makeP21 and makeSfc emit exchange files sharing
 * one header. Both seeds derive from the caller's seed, so equal arguments give identical bytes.
 * The drawing routines draw random numbers in a fixed order, so moving a call changes every later
 * element of the picture.
 */
#include "Content.h"

#include "base/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace veritan::gen {

std::uint64_t Rng::next() {
    // Each call advances the state by a fixed constant and mixes the result with xor-shifts and
    // multiplications, so the sequence depends only on the starting state.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int Rng::range(int lo, int hi) {
    if (hi <= lo)
        return lo;
    // Both bounds are inclusive: range(1, 4) takes next() % 4, giving 0 to 3, then adds 1; an
    // empty or inverted range returns lo without consuming a number.
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
}

namespace {

// ---- pictures ----------------------------------------------------------------------------------

struct Rgb {
    float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Value noise on an integer lattice, smoothed; fbm sums octaves of it. The texture matters: flat
// colours compress to almost nothing and decode faster than any real photograph.
class Noise {
public:
    // The 64-bit seed is folded to 32 bits by xoring its two halves.
    explicit Noise(std::uint64_t seed) : m_seed(static_cast<std::uint32_t>(seed ^ (seed >> 32))) {}

    float lattice(int x, int y) const {
        std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                          static_cast<std::uint32_t>(y) * 668265263u + m_seed * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        // The low 24 bits divided by 2^24 give a value in [0, 1), the same on every call with
        // equal x, y and seed.
        return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
    }

    float value(float x, float y) const {
        int ix = static_cast<int>(std::floor(x));
        int iy = static_cast<int>(std::floor(y));
        float fx = x - ix, fy = y - iy;
        // The smoothstep 3f² − 2f³ has zero slope at cell corners, so lattice edges do not show as
        // creases.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        float a = lattice(ix, iy), b = lattice(ix + 1, iy);
        float c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
        // Bilinear blend of the four corners: along the top edge a–b, along the bottom edge c–d,
        // then between the two by fy.
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
    }

    float fbm(float x, float y, int octaves) const {
        float sum = 0, amp = 0.5f, total = 0;
        for (int i = 0; i < octaves; ++i) {
            sum += amp * value(x, y);
            total += amp;
            x *= 2.03f;
            y *= 2.03f;
            amp *= 0.5f;
        }
        // Dividing by the summed amplitudes keeps the result within one octave's range; three
        // octaves weigh 0.5, 0.25 and 0.125 over a total of 0.875.
        return sum / total;
    }

private:
    std::uint32_t m_seed;
};

class Canvas {
public:
    // Pixels are row-major, three bytes each, red first; the vector starts zeroed, that is black.
    Canvas(int w, int h) : w(w), h(h), px(static_cast<size_t>(w) * h * 3) {}

    void set(int x, int y, Rgb c) {
        // Points outside the canvas are dropped, so shapes may run past its edges.
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = clamp(c.r);
        p[1] = clamp(c.g);
        p[2] = clamp(c.b);
    }

    Rgb get(int x, int y) const {
        // No bounds check here: x and y must lie inside the canvas.
        const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
        return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    }

    void line(int x0, int y0, int x1, int y1, Rgb c, int thickness = 1) {
        // Stepping along the longer axis gives one point per pixel of that axis; from (0,0) to
        // (4,2) steps is 4 and y runs 0, 0, 1, 1, 2. Each point is stamped as a
        // thickness-by-thickness square extending right and down.
        int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            int x = steps ? x0 + (x1 - x0) * i / steps : x0;
            int y = steps ? y0 + (y1 - y0) * i / steps : y0;
            for (int t = 0; t < thickness; ++t)
                for (int u = 0; u < thickness; ++u)
                    set(x + t, y + u, c);
        }
    }

    int w, h;
    std::vector<unsigned char> px;

private:
    // Values are clamped to 0..255 and then truncated, so 254.9 becomes 254.
    static unsigned char clamp(float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f)); }
};

void drawSitePhoto(Canvas& c, Rng& rng, const Noise& noise) {
    const float horizon = c.h * (0.30f + 0.15f * static_cast<float>(rng.unit()));
    const Rgb skyTop{70, 120, 200}, skyLow{175, 200, 230};
    const Rgb soilA{120, 95, 70}, soilB{165, 140, 105}, grass{90, 120, 60};
    const float grassShare = static_cast<float>(rng.unit());
    // Noise coordinates scale with width, about eight lattice cells across, so the texture looks
    // alike at any image size.
    const float scale = 8.0f / c.w;
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            Rgb color;
            if (y < horizon) {
                float t = y / horizon;
                color = mix(skyTop, skyLow, t);
                float cloud = noise.fbm(x * scale * 0.6f, y * scale * 1.5f, 4);
                // Clouds appear only where the noise passes 0.55 and reach full white near 0.88,
                // where (cloud − 0.55) · 3 reaches 1.
                if (cloud > 0.55f)
                    color = mix(color, Rgb{245, 245, 245}, std::min(1.0f, (cloud - 0.55f) * 3.0f));
            } else {
                // Texture grows finer towards the horizon, as the ground recedes.
                float depth = (y - horizon) / (c.h - horizon);
                // s is 12 · scale at the horizon, where depth is 0, and 4 · scale at the bottom,
                // where depth is 1.
                float s = scale * (3.0f - 2.0f * depth) * 4.0f;
                float n = noise.fbm(x * s, y * s * 2.0f, 5);
                float g = noise.fbm(x * scale * 1.5f + 40, y * scale * 1.5f, 3);
                color = mix(soilA, soilB, n);
                // A second, coarser noise marks grass patches against the threshold grassShare ·
                // 0.6, so a larger draw gives more grass.
                if (g < grassShare * 0.6f)
                    color = mix(color, grass, 0.7f);
                // Grain of up to ±14 is added equally to all three channels, keeping the hue while
                // breaking up flat areas.
                float grain = (noise.lattice(x, y) - 0.5f) * 28.0f;
                color = {color.r + grain, color.g + grain, color.b + grain};
            }
            c.set(x, y, color);
        }
    }
    // Concrete blocks and a slope line: the works photographed.
    int blocks = rng.range(1, 4);
    for (int i = 0; i < blocks; ++i) {
        int bw = rng.range(c.w / 10, c.w / 4), bh = rng.range(c.h / 12, c.h / 5);
        // Blocks start at or below the horizon; when c.h − bh lies above it, range returns the
        // horizon and set clips whatever falls off the bottom.
        int bx = rng.range(0, c.w - bw), by = rng.range(static_cast<int>(horizon), c.h - bh);
        for (int y = by; y < by + bh; ++y)
            for (int x = bx; x < bx + bw; ++x) {
                float n = noise.fbm(x * 0.05f, y * 0.05f, 3);
                // The left sixth of each block is darkened to 0.75, reading as a side face.
                float shade = (x - bx) < bw / 6 ? 0.75f : 1.0f;
                float v = (150 + 60 * n) * shade;
                c.set(x, y, {v, v, v * 0.97f});
            }
    }
    // The slope starts on the left edge somewhere below the horizon and ends on the right edge
    // near the bottom, at least 2 pixels thick.
    c.line(0, static_cast<int>(horizon) + rng.range(0, c.h / 6), c.w - 1, c.h - 1 - rng.range(0, c.h / 4),
           Rgb{90, 85, 80}, std::max(2, c.w / 300));
    // The photo board held in front of the camera.
    int bw = c.w / 4, bh = c.h / 5;
    int bx = c.w / 20, by = c.h - bh - c.h / 20;
    for (int y = by; y < by + bh; ++y)
        for (int x = bx; x < bx + bw; ++x) {
            float n = noise.lattice(x, y) * 18.0f;
            c.set(x, y, {30 + n, 70 + n, 45 + n});
        }
    Rgb chalk{235, 235, 225};
    for (int row = 1; row < 5; ++row) {
        // Four chalk rules divide the board into fifths; above each, short strokes spaced 6 pixels
        // apart, each kept or skipped by rng.chance(70), imitate writing.
        int y = by + row * bh / 5;
        c.line(bx + 4, y, bx + bw - 5, y, chalk);
        int len = rng.range(bw / 4, bw - 20);
        for (int k = 0; k < len; k += 6)
            if (rng.chance(70))
                c.line(bx + 10 + k, y - bh / 9, bx + 14 + k, y - 3, chalk);
    }
}

void drawLineDrawing(Canvas& c, Rng& rng) {
    // Setting every byte to 252 gives a near-white background in all three channels.
    std::fill(c.px.begin(), c.px.end(), 252);
    Rgb ink{20, 20, 20};
    // One margin, a fortieth of the width, is used on both axes.
    int m = c.w / 40;
    c.line(m, m, c.w - m, m, ink, 2);
    c.line(m, c.h - m, c.w - m, c.h - m, ink, 2);
    c.line(m, m, m, c.h - m, ink, 2);
    c.line(c.w - m, m, c.w - m, c.h - m, ink, 2);
    // Title block and a plan of the works.
    c.line(c.w * 2 / 3, c.h - m - c.h / 8, c.w - m, c.h - m - c.h / 8, ink);
    c.line(c.w * 2 / 3, c.h - m - c.h / 8, c.w * 2 / 3, c.h - m, ink);
    for (int i = 0; i < 60; ++i) {
        int x0 = rng.range(2 * m, c.w - 2 * m), y0 = rng.range(2 * m, c.h - 3 * m);
        // Endpoints are clamped into the inner area so random strokes stay inside the border.
        int x1 = std::clamp(x0 + rng.range(-c.w / 4, c.w / 4), 2 * m, c.w - 2 * m);
        int y1 = std::clamp(y0 + rng.range(-c.h / 8, c.h / 8), 2 * m, c.h - 3 * m);
        c.line(x0, y0, x1, y1, rng.chance(20) ? Rgb{200, 30, 30} : ink);
    }
}

void drawCoreBox(Canvas& c, Rng& rng, const Noise& noise) {
    const Rgb wood{170, 130, 85};
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // The x frequency is twenty times lower than the y frequency, stretching the noise
            // into horizontal wood grain.
            float n = noise.fbm(x * 0.004f, y * 0.08f, 4);
            c.set(x, y, mix(wood, Rgb{120, 85, 50}, n));
        }
    const int rows = 5;
    // Five rows share six row heights, leaving half a row of margin above the first and below the
    // last.
    int rowH = c.h / (rows + 1);
    for (int r = 0; r < rows; ++r) {
        int top = rowH / 2 + r * rowH + rowH / 8, bottom = top + rowH * 3 / 4;
        Rgb base = mix(Rgb{110, 100, 90}, Rgb{160, 140, 110}, static_cast<float>(rng.unit()));
        int x = c.w / 30;
        while (x < c.w - c.w / 30) {
            int piece = rng.range(c.w / 20, c.w / 4);
            Rgb tone = mix(base, Rgb{90, 80, 70}, static_cast<float>(rng.unit()) * 0.5f);
            for (int xx = x; xx < std::min(x + piece, c.w - c.w / 30); ++xx)
                for (int y = top; y < bottom; ++y) {
                    float round =
                        1.0f - std::pow((y - (top + bottom) / 2.0f) / ((bottom - top) / 2.0f), 2.0f);
                    float n = noise.fbm(xx * 0.03f, y * 0.03f, 4);
                    float v = 0.55f + 0.45f * round;
                    c.set(xx, y, {tone.r * v + 30 * n, tone.g * v + 30 * n, tone.b * v + 30 * n});
                }
            // Gaps of 2 to 8 pixels separate the pieces, and the last piece is cut at the right
            // margin.
            x += piece + rng.range(2, 8);
        }
    }
}

void drawSpecimen(Canvas& c, Rng& rng, const Noise& noise) {
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            float n = noise.fbm(x * 0.01f, y * 0.01f, 3);
            float v = 200 + 30 * n;
            c.set(x, y, {v, v, v - 8});
        }
    int cw = c.w / 4, ch = c.h / 2;
    // The specimen is a quarter of the width and half the height, starts a quarter down, and is
    // shifted sideways by up to a tenth of the width.
    int cx = c.w / 2 - cw / 2 + rng.range(-c.w / 10, c.w / 10), cy = c.h / 4;
    for (int y = cy; y < cy + ch; ++y)
        for (int x = cx; x < cx + cw; ++x) {
            // Shading runs across x here, so the cylinder stands upright.
            float round = 1.0f - std::pow((x - (cx + cw / 2.0f)) / (cw / 2.0f), 2.0f);
            float n = noise.fbm(x * 0.06f, y * 0.06f, 5);
            float v = 0.5f + 0.5f * round;
            c.set(x, y, {(120 + 60 * n) * v, (100 + 50 * n) * v, (75 + 40 * n) * v});
        }
}

void encodeError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    // libjpeg's default error_exit ends the process; throwing instead lets encodeJpeg release its
    // resources and hand the error to the caller.
    throw std::runtime_error(std::string("JPEG encoding failed: ") + message);
}

std::string encodeJpeg(const Canvas& c, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = encodeError;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    try {
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = static_cast<JDIMENSION>(c.w);
        cinfo.image_height = static_cast<JDIMENSION>(c.h);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            // JSAMPROW is libjpeg's non-const row pointer, hence the cast on the canvas's const
            // data.
            JSAMPROW row = const_cast<JSAMPROW>(&c.px[static_cast<size_t>(cinfo.next_scanline) * c.w * 3]);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    } catch (...) {
        // On any exception the compressor is destroyed and the partial buffer from jpeg_mem_dest
        // freed before rethrowing.
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw;
    }
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// ---- documents ---------------------------------------------------------------------------------

std::string pdfString(const std::string& text) {
    std::string out = "(";
    for (unsigned char ch : text) {
        // Parentheses and backslash get a backslash as PDF literal strings require, and printable
        // ASCII passes through; UTF-8 lead bytes and control characters become '?', continuation
        // bytes are dropped, so "é" (C3 A9) yields one '?'.
        if (ch == '(' || ch == ')' || ch == '\\')
            out += '\\', out += static_cast<char>(ch);
        else if (ch >= 0x20 && ch < 0x7F)
            out += static_cast<char>(ch);
        else if (ch >= 0x80 && (ch & 0xC0) == 0x80)
            continue; // the rest of a multi-byte character: one '?' stands for it
        else
            out += '?';
    }
    return out + ")";
}

} // namespace

std::string makeJpeg(PictureKind kind, int width, int height, int quality, std::uint64_t seed) {
    // Sizes below 16 are raised to 16 on each axis.
    Canvas canvas(std::max(16, width), std::max(16, height));
    Rng rng(seed);
    Noise noise(seed * 31 + 7);
    switch (kind) {
    case PictureKind::SitePhoto:
        drawSitePhoto(canvas, rng, noise);
        break;
    case PictureKind::LineDrawing:
        drawLineDrawing(canvas, rng);
        break;
    case PictureKind::CoreBox:
        drawCoreBox(canvas, rng, noise);
        break;
    case PictureKind::Specimen:
        drawSpecimen(canvas, rng, noise);
        break;
    }
    // Quality outside 1..100 is clamped, so 0 becomes 1.
    return encodeJpeg(canvas, std::clamp(quality, 1, 100));
}

std::string makePdf(const std::string& title, const std::string& body) {
    // The title sits at 16 points, 72 from the left and 770 up on the 595 × 842 page.
    std::string content = "BT /F1 16 Tf 72 770 Td " + pdfString(title) + " Tj ET\n";
    int y = 740;
    size_t start = 0;
    // Body lines start at 740 and step down 16; the loop stops once y reaches 60 or below, so at
    // most 43 lines fit, the last at 68, and the rest is dropped. An empty body or a trailing
    // newline still emits one empty line.
    while (start <= body.size() && y > 60) {
        size_t end = body.find('\n', start);
        std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        content += "BT /F1 11 Tf 72 " + std::to_string(y) + " Td " + pdfString(line) + " Tj ET\n";
        y -= 16;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Objects are numbered from 1 by position, and the references 2 0 R to 5 0 R depend on this
    // order.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Each offset marks where its "N 0 obj" line begins, in bytes from the file start, as the
        // cross-reference table needs.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // The table covers objects 0 to 5; entry 0 is the free head of the list.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // Each entry is exactly 20 bytes: a ten-digit offset, generation 00000, 'n', then space
        // and newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    // startxref gives the byte offset of the xref keyword.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

namespace {

// A value of the exchange-file header: printable ASCII only (other characters become '_').
std::string headerText(const std::string& text) {
    std::string t;
    for (unsigned char ch : text)
        t += (ch >= 0x20 && ch < 0x7F && ch != '\'' && ch != '\\') ? static_cast<char>(ch) : '_';
    return t;
}

std::string exchangeHeader(const std::string& mode, const std::string& fileName) {
    // Lines end in CRLF; mode goes inside FILE_DESCRIPTION and the cleaned name becomes the first
    // FILE_NAME value.
    return "ISO-10303-21;\r\nHEADER;\r\nFILE_DESCRIPTION(('SCADEC level2 " + mode + "'),'2;1');\r\n"
           "FILE_NAME('" + headerText(fileName) + "','2024-04-01T09:00:00',('Joso Kensetsu'),"
           "('Joso Kensetsu Co.'),'SCADEC_API_Ver3.30$$3.1','veritan sample generator','');\r\n"
           "FILE_SCHEMA(('ASSOCIATIVE_DRAUGHTING'));\r\nENDSEC;\r\n";
}

std::string fixed(double v) {
    char buf[32];
    // Six decimals, so 210 prints as "210.000000".
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

} // namespace

std::string makeP21(const std::string& fileName, const std::string& title) {
    (void)title;
    // The data section is left empty.
    return exchangeHeader("AP202_mode", fileName) + "DATA;\r\nENDSEC;\r\nEND-ISO-10303-21;\r\n";
}

std::string makeSfc(const std::string& fileName, const std::string& title) {
    std::string out = exchangeHeader("feature_mode", fileName) + "DATA;\r\n";
    int id = 10;
    auto feature = [&](const std::string& record) {
        out += "/*SXF\r\n#" + std::to_string(id) + " = " + record + "\r\nSXF*/\r\n";
        id += 10;
    };
    // Strings inside a feature comment are written \'…\' in Shift_JIS; a backslash or an
    // apostrophe in the text would end them early, so they are replaced.
    auto text = [](const std::string& s) {
        std::string t = s;
        std::replace(t.begin(), t.end(), '\\', '_');
        std::replace(t.begin(), t.end(), '\'', '_');
        // Conversion from UTF-8 to CP932 comes after the replacement, and the result is wrapped in
        // backslash-apostrophe pairs.
        return "\\'" + veritan::utf8ToCp932(t) + "\\'";
    };
    auto q = [](double v) { return "'" + fixed(v) + "'"; };
    auto line = [&](const char* layer, const char* colour, const char* type, const char* width, double x1,
                    double y1, double x2, double y2) {
        feature(std::string("line_feature('") + layer + "','" + colour + "','" + type + "','" + width + "'," +
                q(x1) + "," + q(y1) + "," + q(x2) + "," + q(y2) + ")");
    };

    feature("layer_feature(" + text("外枠") + ",'1')");
    feature("layer_feature(" + text("構造物") + ",'1')");
    feature("pre_defined_colour_feature(\\'black\\')");
    feature("pre_defined_colour_feature(\\'blue\\')");
    feature("pre_defined_colour_feature(\\'red\\')");
    feature("pre_defined_font_feature(\\'continuous\\')");
    feature("pre_defined_font_feature(\\'chain\\')");
    feature("width_feature('0.350000')");
    feature("width_feature('0.700000')");
    feature("text_font_feature(" + text("ＭＳ ゴシック") + ")");

    // The frame 10 mm inside the A3 sheet and the title box in its lower right corner.
    const double l = 10, b = 10, r = 410, t = 287;
    line("1", "1", "1", "6", l, b, r, b);
    line("1", "1", "1", "6", r, b, r, t);
    line("1", "1", "1", "6", r, t, l, t);
    line("1", "1", "1", "6", l, t, l, b);
    // The closed polyline repeats its first point: five vertices around x 290–410 and y 10–40,
    // forming the title box.
    feature("polyline_feature('1','1','1','4','5','(290.0,410.0,410.0,290.0,290.0)',"
            "'(10.0,10.0,40.0,40.0,10.0)')");
    // The structure: a circle, its centre lines and a rectangle beside it.
    feature("circle_feature('2','4','1','4'," + q(210) + "," + q(160) + "," + q(40) + ")");
    // The two centre lines cross at (210, 160), the circle's first two values, each reaching 50 to
    // either side.
    line("2", "3", "8", "4", 160, 160, 260, 160);
    line("2", "3", "8", "4", 210, 110, 210, 210);
    feature("polyline_feature('2','4','1','4','5','(60.0,130.0,130.0,60.0,60.0)',"
            "'(120.0,120.0,200.0,200.0,120.0)')");
    // Texts: the title (5 mm high) and the file name (3 mm), left-aligned in the title box.
    const std::string titleText = title.empty() ? std::string("図面") : title;
    // The width counts bytes, not characters: "図面" is 6 UTF-8 bytes, giving 5 · 6 / 3 = 10, and
    // the count is capped at 60 bytes, so 100 at most.
    feature("text_string_feature('1','1','1'," + text(titleText) + "," + q(295) + "," + q(26) + "," + q(5) + "," +
            q(5.0 * std::min<size_t>(titleText.size(), 60) / 3) + ",'0.000000','0.000000','0.000000','1','1')");
    // The file name's width is 2 per byte, for example 10 for a five-byte name.
    feature("text_string_feature('1','1','1'," + text(fileName) + "," + q(295) + "," + q(15) + "," + q(3) + "," +
            q(2.0 * fileName.size()) + ",'0.000000','0.000000','0.000000','1','1')");
    feature("drawing_sheet_feature(" + text(titleText) + ",'3','1','0','0')");
    out += "ENDSEC;\r\nEND-ISO-10303-21;\r\n";
    return out;
}

} // namespace veritan::gen
