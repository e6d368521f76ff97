#pragma once
// JPEG decoding with DCT scaling, streaming the rows into a resampler. Reentrant: every source keeps
// its own decoder state, and library errors come back as a false result, never as exit().

#include "thumbnails/Bitmap.h"
#include "thumbnails/ImageIo.h"

#include <filesystem>
#include <memory>
#include <string>

namespace veritan {

class JpegSource {
public:
    explicit JpegSource(const DecodeLimits& limits = {});
    ~JpegSource();
    JpegSource(const JpegSource&) = delete;
    JpegSource& operator=(const JpegSource&) = delete;

    // Opens the file and reads its header. False (see error()) for a file that is not a readable
    // JPEG or whose declared size is beyond the limits.
    bool open(const std::filesystem::path& path);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The decoded size at scale 1/denom (denom 1, 2, 4 or 8): each side rounded up, as the library does.
    Size scaledSize(int denom) const;

    // Decodes at scale 1/denom and feeds every row to `sink`, which must take scaledSize(denom)
    // pixels per row. False (see error()) on any decoding error or when data is missing or
    // corrupt: a truncated photograph gives no picture rather than a half-grey one.
    bool decode(int denom, RowResampler& sink);

    const std::string& error() const { return m_error; }

private:
    struct State;
    bool fail(const char* what);

    DecodeLimits m_limits;
    std::unique_ptr<State> m_state;
    int m_width = 0;
    int m_height = 0;
    std::string m_error;
};

} // namespace veritan
