// The orientation block of a photograph from a disc: any bytes give an orientation from 1 to 8, the same
// from memory and from the file.

#include "FuzzSupport.h"

#include "thumbnails/ExifOrientation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static veritan::fuzz::ScratchFile scratch("P0000001.JPG");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int fromMemory = veritan::exifOrientationOf(bytes);
    if (fromMemory < 1 || fromMemory > 8)
        std::abort();
    if (veritan::readExifOrientation(scratch.write(data, size)) != fromMemory)
        std::abort();
    return 0;
}
