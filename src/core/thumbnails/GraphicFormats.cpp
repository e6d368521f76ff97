/*
 * Holds the fixed table of extensions that can be pictured and maps a path to its entry by the
 * text after the last dot of its last name.
 */
#include "thumbnails/GraphicFormats.h"

#include "thumbnails/ImageIo.h"

#include <array>

namespace veritan {

namespace {

// Pointers returned by findGraphicFormat point into this static table and stay valid for the whole
// run. Several extensions may share one class.
constexpr std::array kFormats{
    GraphicFormat{"wmf", "メタファイル", false, GraphicClass::Metafile},
    GraphicFormat{"emf", "エンハンスト メタファイル", false, GraphicClass::Metafile},
    GraphicFormat{"ico", "アイコン", false, GraphicClass::Icon},
    GraphicFormat{"bmp", "ビットマップ", false, GraphicClass::Bitmap},
    GraphicFormat{"jpg", "JPEG イメージファイル", false, GraphicClass::Jpeg},
    GraphicFormat{"jpeg", "JPEG イメージファイル", false, GraphicClass::Jpeg},
    GraphicFormat{"tif", "TIFF ファイル", true, GraphicClass::Tiff},
    GraphicFormat{"tiff", "TIFF ファイル", true, GraphicClass::Tiff},
};

// Changes only A to Z, so any other byte of a UTF-8 extension is compared as it is.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::span<const GraphicFormat> graphicFormats() {
    return kFormats;
}

const GraphicFormat* findGraphicFormat(const std::filesystem::path& path) {
    // The path may come from a management file with '\' separators: only the last name counts.
    const std::string text = pathToUtf8(path);
    const std::size_t nameStart = text.find_last_of("/\\");
    const std::string_view name =
        std::string_view(text).substr(nameStart == std::string::npos ? 0 : nameStart + 1);
    // The last dot wins: for "plan.v2.JPG" the extension is "jpg". A name ending in a dot gives an
    // empty extension, which matches no entry.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return nullptr;
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        c = lowerAscii(c);
    for (const GraphicFormat& f : kFormats)
        if (f.extension == ext)
            return &f;
    return nullptr;
}

} // namespace veritan
