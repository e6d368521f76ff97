/*
 * Measures and draws UTF-8 text with FreeType. A font file is taken from the environment or from a
 * list of platform locations, and the constructor opens one face of it, preferring a Japanese
 * proportional face in a collection. setSize turns points into pixels and is called first by
 * textHeight, textWidth and drawText, which return 0 or draw nothing when no face could be opened.
 */
#include "thumbnails/TextRenderer.h"

#include "thumbnails/ImageIo.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace veritan {

namespace {

// Code points of a UTF-8 text; a malformed byte becomes U+FFFD and decoding goes on.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two, 11110xxx three. Any other lead, including a stray continuation byte, gives
        // -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // A sequence cut off by the end of the text is replaced, and only its lead byte is
        // consumed.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte. For C3 A9 the lead gives 3, and then (3 << 6) |
        // 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = valid && (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // On a bad continuation only the lead byte is replaced; the bytes after it are decoded
        // again from the next position.
        if (!valid) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

} // namespace

std::filesystem::path findJapaneseFont() {
    // A font named in VERITAN_FONT_FILE wins when it is an existing regular file. Otherwise the
    // first existing candidate is used, and an empty path means none was found.
    if (const char* chosen = std::getenv("VERITAN_FONT_FILE"); chosen && isFile(chosen))
        return chosen;
    std::vector<std::filesystem::path> candidates;
#ifdef _WIN32
    const char* windir = std::getenv("WINDIR");
    // Without WINDIR, the usual Windows folder is assumed.
    const std::filesystem::path fonts = std::filesystem::path(windir ? windir : "C:\\Windows") / "Fonts";
    for (const char* name : {"msgothic.ttc", "meiryo.ttc", "YuGothR.ttc"})
        candidates.push_back(fonts / name);
#else
    for (const char* name : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/opentype/noto/NotoSansCJKjp-Regular.otf",
                             "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                             "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
                             "/System/Library/Fonts/Hiragino Sans GB.ttc"})
        candidates.emplace_back(name);
#endif
    for (const auto& p : candidates)
        if (isFile(p))
            return p;
    return {};
}

struct FreeTypeTextRenderer::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int pixelSize = 0;

    ~State() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

FreeTypeTextRenderer::FreeTypeTextRenderer(const std::filesystem::path& fontFile)
    : m_fontFile(fontFile.empty() ? findJapaneseFont() : fontFile), m_state(std::make_unique<State>()) {
    if (m_fontFile.empty() || FT_Init_FreeType(&m_state->library) != 0)
        return;
    const std::string file = pathToUtf8(m_fontFile);
    FT_Face probe = nullptr;
    if (FT_New_Face(m_state->library, file.c_str(), 0, &probe) != 0)
        return;
    // A collection holds several faces: prefer the Japanese proportional one.
    const FT_Long faces = probe->num_faces;
    FT_Done_Face(probe);
    FT_Long chosen = 0;
    // At most 64 faces are probed. The first whose family name contains "JP" and not "Mono" is
    // chosen; otherwise face 0 is used.
    for (FT_Long i = 0; i < faces && i < 64; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Face(m_state->library, file.c_str(), i, &face) != 0)
            continue;
        const std::string family = face->family_name ? face->family_name : "";
        FT_Done_Face(face);
        if (family.find("JP") != std::string::npos && family.find("Mono") == std::string::npos) {
            chosen = i;
            break;
        }
    }
    // Only this face is kept. The State destructor releases it first and then the library.
    if (FT_New_Face(m_state->library, file.c_str(), chosen, &m_state->face) != 0)
        m_state->face = nullptr;
}

FreeTypeTextRenderer::~FreeTypeTextRenderer() = default;

bool FreeTypeTextRenderer::available() const {
    return m_state->face != nullptr;
}

bool FreeTypeTextRenderer::setSize(int pointSize) {
    if (!m_state->face)
        return false;
    // Points at 96 dpi, rounded to whole pixels as window fonts are.
    const int pixels = std::max(1, static_cast<int>(pointSize * 96.0 / 72.0 + 0.5));
    if (pixels == m_state->pixelSize)
        return true;
    if (FT_Set_Pixel_Sizes(m_state->face, 0, static_cast<FT_UInt>(pixels)) != 0)
        return false;
    m_state->pixelSize = pixels;
    return true;
}

int FreeTypeTextRenderer::textHeight(int pointSize) {
    if (!setSize(pointSize))
        return 0;
    const FT_Size_Metrics& m = m_state->face->size->metrics;
    // Metrics are 26.6 fixed point, and the shift gives whole pixels. The descender is negative,
    // so the difference is the full line height.
    return static_cast<int>((m.ascender - m.descender) >> 6);
}

int FreeTypeTextRenderer::textWidth(std::string_view utf8, int pointSize) {
    if (!setSize(pointSize))
        return 0;
    long width = 0;
    for (char32_t cp : codePoints(utf8))
        if (FT_Load_Char(m_state->face, cp, FT_LOAD_DEFAULT) == 0)
            width += m_state->face->glyph->advance.x >> 6;
    return static_cast<int>(width);
}

void FreeTypeTextRenderer::drawText(Bitmap& target, int x, int y, std::string_view utf8, int pointSize) {
    if (!setSize(pointSize))
        return;
    FT_Face face = m_state->face;
    // y is the top of the line; glyphs are placed from a baseline one ascender below it.
    const int baseline = y + static_cast<int>(face->size->metrics.ascender >> 6);
    int pen = x;
    for (char32_t cp : codePoints(utf8)) {
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // Only 8-bit grey glyph bitmaps are drawn; glyphs in other modes still advance the pen.
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (unsigned r = 0; r < bm.rows; ++r) {
                const int ty = baseline - g->bitmap_top + static_cast<int>(r);
                if (ty < 0 || ty >= target.height())
                    continue;
                const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
                std::uint8_t* row = target.row(ty);
                for (unsigned c = 0; c < bm.width; ++c) {
                    const int tx = pen + g->bitmap_left + static_cast<int>(c);
                    // Pixels outside the target and pixels with zero coverage are skipped, so a
                    // glyph partly outside the target draws only its visible part.
                    if (tx < 0 || tx >= target.width() || src[c] == 0)
                        continue;
                    // Each of the pixel's three bytes is darkened by the coverage: coverage 255
                    // makes it black, and coverage 128 keeps 127/255 of its value.
                    const int keep = 255 - src[c];
                    for (int k = 0; k < 3; ++k)
                        row[tx * 3 + k] = static_cast<std::uint8_t>(row[tx * 3 + k] * keep / 255);
                }
            }
        }
        pen += static_cast<int>(g->advance.x >> 6);
    }
}

} // namespace veritan
