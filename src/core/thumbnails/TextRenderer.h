#pragma once
// Drawing short texts (the placeholder pictures) into a bitmap. The core draws with FreeType and a
// Japanese font found on the machine, so the command line, the tests and the GUI make the same
// pictures; a front end may pass its own renderer instead.

#include "thumbnails/Bitmap.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace veritan {

class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    // Sizes are in points at 96 dots per inch, as window fonts are given.
    // Height of a line of text: ascent plus descent, in pixels.
    virtual int textHeight(int pointSize) = 0;
    // Advance width of `utf8` in pixels.
    virtual int textWidth(std::string_view utf8, int pointSize) = 0;
    // Draws `utf8` in black, anti-aliased, with the top-left corner of its line at (x, y).
    virtual void drawText(Bitmap& target, int x, int y, std::string_view utf8, int pointSize) = 0;
};

// The font file used for Japanese text: the file named by the environment variable
// VERITAN_FONT_FILE when it exists, else the first of the usual Japanese fonts installed on the
// system. Empty when there is none.
std::filesystem::path findJapaneseFont();

// A FreeType renderer over `fontFile` (findJapaneseFont() when empty). When the font cannot be
// loaded the renderer measures and draws nothing; available() tells.
class FreeTypeTextRenderer : public TextRenderer {
public:
    explicit FreeTypeTextRenderer(const std::filesystem::path& fontFile = {});
    ~FreeTypeTextRenderer() override;

    bool available() const;
    const std::filesystem::path& fontFile() const { return m_fontFile; }

    int textHeight(int pointSize) override;
    int textWidth(std::string_view utf8, int pointSize) override;
    void drawText(Bitmap& target, int x, int y, std::string_view utf8, int pointSize) override;

private:
    struct State;
    bool setSize(int pointSize);

    std::filesystem::path m_fontFile;
    std::unique_ptr<State> m_state;
};

} // namespace veritan
