#pragma once
// One picture decoder under fuzzing: the bytes become a file whose extension selects the decoder,
// which is loaded for a thumbnail box. Refusal is EPictureError; anything else escaping is a fault.

#include "FuzzSupport.h"
#include "thumbnails/PictureLoader.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace veritan::fuzz {

// programLimits: the program's own limits, for decoders whose work follows the data and the thumbnail
// whatever size a header claims (a bitmap whose few bytes claim a huge picture must stay within the
// run's time and memory limits as it is). Otherwise lower limits keep each run short; the refusal
// paths are the same.
inline int fuzzPicture(const char* fileName, const std::uint8_t* data, std::size_t size,
                       bool programLimits = false) {
    static ScratchFile file(fileName);
    const auto& path = file.write(data, size);
    DecodeLimits limits;
    if (!programLimits) {
        limits.maxSourcePixels = std::uint64_t{1} << 22;
        limits.maxBufferBytes = std::uint64_t{64} << 20;
        limits.maxJpegScans = 50;
        limits.maxTiffPages = 64;
    }
    for (const auto& [w, h] : {std::pair{120, 85}, std::pair{7, 3}}) {
        try {
            loadPicture(path, w, h, nullptr, limits);
        } catch (const EPictureError&) {
        }
    }
    return 0;
}

} // namespace veritan::fuzz
