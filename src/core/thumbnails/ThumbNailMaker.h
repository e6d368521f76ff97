#pragma once
// Making one thumbnail: the file's picture centred in a white box of fixed size.

#include "thumbnails/Bitmap.h"
#include "thumbnails/ImageIo.h"
#include "thumbnails/PictureLoader.h"

#include <filesystem>
#include <string>

namespace veritan {

class TThumbNailMaker;

// A (function, context) callback taking the maker; an unassigned one is skipped.
struct TThumbNailMakerEvent {
    void (*method)(void* object, TThumbNailMaker& sender) = nullptr;
    void* object = nullptr;
    void operator()(TThumbNailMaker& sender) const {
        if (method)
            method(object, sender);
    }
};

// Where a picture of `picture` size is drawn inside `target`: stretched to the full height (or
// width) and centred with white bars, aspect ratio kept.
Rect fitRect(Size picture, Size target);

class TThumbNailMaker {
public:
    explicit TThumbNailMaker(const DecodeLimits& limits = {}) : m_limits(limits) {}

    // Raised around the decoding of a file that can be pictured (OnFinished also when it failed).
    TThumbNailMakerEvent OnStart;
    TThumbNailMakerEvent OnFinished;

    // `target` becomes a white 24-bit bitmap of width x height; when the file exists and can be
    // pictured, its picture is drawn centred in it. False when there is no picture: the file is
    // missing, cannot be pictured, or fails to decode (see lastError()); the target then stays white.
    bool MakeThumbnail(const std::filesystem::path& path, int width, Bitmap& target, int height);

    const std::string& lastError() const { return m_error; }
    const PictureLoadInfo& lastInfo() const { return m_info; }

private:
    DecodeLimits m_limits;
    std::string m_error;
    PictureLoadInfo m_info;
};

} // namespace veritan
