// Pictures of this kind from a disc, decoded for a thumbnail box.

#include "PictureHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return veritan::fuzz::fuzzPicture("DRAWING.TIF", data, size);
}
