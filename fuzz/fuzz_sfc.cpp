// CAD drawings of the feature-comment form: any bytes read into a drawing within small bounds, and
// every shape read must lie on layers and line types that exist.

#include "sxf/SxfDrawing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace veritan::sxf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Limits limits;
    limits.maxShapes = 20'000;
    limits.maxListItems = 10'000;
    limits.maxFigures = 1'000;
    const ReadResult result = readDrawing(bytes, limits);
    const Drawing& d = result.drawing;
    if (d.shapes.size() > limits.maxShapes || d.layers.size() > limits.maxLayers)
        std::abort();
    for (const Shape& s : d.shapes) {
        if (s.layer >= static_cast<int>(d.layers.size()) || s.layer < -1)
            std::abort();
        if (s.lineType < 0 || s.lineType >= static_cast<int>(d.lineTypes.size()))
            std::abort();
        if (s.font >= static_cast<int>(d.fonts.size()))
            std::abort();
    }
    FileHeader header;
    readHeader(bytes, header);
    return 0;
}
