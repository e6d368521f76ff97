/*
 * Fits one file's picture into a fixed-size box: MakeThumbnail checks the file, decodes it with
 * loadPicture under the maker's limits, and stretches it into the centred rectangle that fitRect
 * computes, raising OnStart and OnFinished around the decode.
 */
#include "thumbnails/ThumbNailMaker.h"

#include "thumbnails/GraphicFormats.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace veritan {

Rect fitRect(Size picture, Size target) {
    const double rx = static_cast<double>(target.width) / picture.width;
    const double ry = static_cast<double>(target.height) / picture.height;
    // The smaller ratio sets the scale: 200x100 into 120x85 gives rx 0.6 and ry 0.85, so the width
    // fills and bars of (85 - 60) / 2 = 12 go above and below, giving 0, 12, 120, 73.
    if (rx >= ry) {
        const int m = roundHalfEven(target.width - picture.width * ry) / 2;
        return {m, 0, target.width - m, target.height};
    }
    const int m = roundHalfEven(target.height - picture.height * rx) / 2;
    return {0, m, target.width, target.height - m};
}

bool TThumbNailMaker::MakeThumbnail(const std::filesystem::path& path, int width, Bitmap& target,
                                    int height) {
    m_error.clear();
    m_info = PictureLoadInfo{};
    // Sized before any check, so every return leaves a box of the requested size.
    target = Bitmap(std::max(width, 0), std::max(height, 0));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        m_error = "the file does not exist";
        return false;
    }
    if (!canPicture(path)) {
        m_error = "this kind of file cannot be pictured";
        return false;
    }
    // OnFinished must follow OnStart even when decoding fails, or a wait window would stay up.
    struct Finish {
        TThumbNailMaker& maker;
        ~Finish() { maker.OnFinished(maker); }
    };
    OnStart(*this);
    // Destroyed on every later exit, after the white fill too, so each OnStart gets exactly one
    // OnFinished.
    Finish finish{*this};
    try {
        const Bitmap picture = loadPicture(path, width, height, &m_info, m_limits);
        if (picture.empty()) {
            m_error = "the file has no picture";
            return false;
        }
        stretchDraw(picture, target, fitRect(picture.size(), target.size()));
        return true;
    } catch (const std::exception& e) {
        m_error = e.what();
    }
    target.fill(kWhite);
    return false;
}

} // namespace veritan
