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

inline int fuzzPicture(const char* fileName, const std::uint8_t* data, std::size_t size) {
    static ScratchFile file(fileName);
    const auto& path = file.write(data, size);
    // Lower limits than the program's keep each run short; the refusal paths are the same.
    DecodeLimits limits;
    limits.maxSourcePixels = std::uint64_t{1} << 22;
    limits.maxBufferBytes = std::uint64_t{64} << 20;
    limits.maxJpegScans = 50;
    limits.maxTiffPages = 64;
    for (const auto& [w, h] : {std::pair{120, 85}, std::pair{7, 3}}) {
        try {
            loadPicture(path, w, h, nullptr, limits);
        } catch (const EPictureError&) {
        }
    }
    return 0;
}

} // namespace veritan::fuzz
