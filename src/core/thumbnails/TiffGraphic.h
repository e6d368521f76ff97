#pragma once
// A TIFF file as a graphic: its type information (pixel kind, size, number of images) and drawing
// of the image that best suits a target rectangle. Library errors are collected per file and never
// printed or fatal; a page is streamed into the rectangle, so a large scanned drawing never sits
// whole in memory.

#include "thumbnails/Bitmap.h"
#include "thumbnails/ImageIo.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace veritan {

enum class TiffPixelFormat { Monochrome, Palette, FullColour };

class TGraphicTIFF {
public:
    explicit TGraphicTIFF(const DecodeLimits& limits = {});
    ~TGraphicTIFF();
    TGraphicTIFF(const TGraphicTIFF&) = delete;
    TGraphicTIFF& operator=(const TGraphicTIFF&) = delete;

    // Reads the file's type information. For a file that is not a TIFF image this decoder accepts,
    // the graphic stays empty and the result is false (see error()).
    bool loadFromFile(const std::filesystem::path& path);
    void clear();

    bool empty() const { return m_pages.empty(); }
    // Size of the first image.
    int width() const { return m_pages.empty() ? 0 : m_pages.front().width; }
    int height() const { return m_pages.empty() ? 0 : m_pages.front().height; }
    int imageCount() const { return static_cast<int>(m_pages.size()); }
    const std::vector<Size>& imageSizes() const { return m_pages; }
    // Bits of one pixel of the first image: 1 bilevel, 4 or 8 palette or grey, 24 for anything else.
    int colourKind() const { return m_colourKind; }
    TiffPixelFormat pixelFormat() const;

    // The image drawn into a rectangle of the given size: the smallest one whose sides are both at
    // least twice the rectangle's (the first of equal ones), or the first image when none is.
    // Multi-page documents whose pages all have one size thus show their first page.
    int chooseImage(int targetWidth, int targetHeight) const;

    // Draws the chosen image stretched into `rect` of `target`. False (see error()) when the image
    // cannot be decoded; the target may then be partly drawn.
    bool draw(Bitmap& target, Rect rect);
    // Draws the given image (0-based, below imageCount()) stretched into `rect` of `target`; false
    // (see error()) for an image that does not exist or cannot be decoded.
    bool drawImage(int image, Bitmap& target, Rect rect);

    const std::string& error() const;

private:
    struct State;
    bool fail(const std::string& what);
    bool drawByScanlines(int page, RowResampler& sink);
    bool drawByRgba(int page, RowResampler& sink);

    DecodeLimits m_limits;
    std::unique_ptr<State> m_state;
    std::vector<Size> m_pages;
    int m_colourKind = 0;
};

} // namespace veritan
