#pragma once
// The delivered files themselves: photographs with the texture of real ones (so that decoding costs
// what it costs on real discs), PDF documents that open, CAD exchange files and small data files.

#include <cstdint>
#include <string>

namespace veritan::gen {

// A small deterministic generator (SplitMix64): the same seed gives the same deliverable everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    // A value in [lo, hi].
    int range(int lo, int hi);
    // True with the given percentage.
    bool chance(int percent) { return range(0, 99) < percent; }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t m_state;
};

enum class PictureKind {
    SitePhoto,   // a construction site: sky, ground, structures, the photo board
    LineDrawing, // a reference drawing: lines on white
    CoreBox,     // drill cores laid out in a core box
    Specimen,    // a soil specimen on a table
};

// A baseline JPEG of the given size and quality (0-100).
std::string makeJpeg(PictureKind kind, int width, int height, int quality, std::uint64_t seed);

// A one-page PDF that shows the given lines (ASCII; other characters are replaced by '?').
std::string makePdf(const std::string& title, const std::string& body);

// A CAD exchange file in AP202 mode (ISO 10303-21 text): the header naming the drawing, an empty
// data section.
std::string makeP21(const std::string& fileName, const std::string& title);

// A CAD drawing in feature-comment form (Shift_JIS), as CAD programs write it for deliverables: an
// A3 landscape sheet with its frame and title box on the layer "外枠", a centre line, a circle of
// radius 40 mm centred at (210, 160) and a rectangle on the layer "構造物", and texts (the title in
// Japanese, the file name) on "外枠".
std::string makeSfc(const std::string& fileName, const std::string& title);

} // namespace veritan::gen
