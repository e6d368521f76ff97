// Pictures of this kind from a disc, decoded for a thumbnail box, under the program's own limits: a
// run-length bitmap's work follows its data and the thumbnail, so a header claiming a huge picture
// (corpus BOMB_*.BMP) must stay within the run's time and memory limits.

#include "PictureHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return veritan::fuzz::fuzzPicture("IMAGE.BMP", data, size, true);
}
