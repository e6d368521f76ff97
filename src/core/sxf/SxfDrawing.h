#pragma once
// A CAD drawing read from an SFC (feature comment) file, reduced to what a painter needs: the sheet,
// the layers, line types and fonts of the definition tables, and a flat list of shapes in sheet
// millimetres (origin at the lower left, y upwards). Placed sub-figures are already expanded, so a
// painter only walks `shapes` and draws each one whose layer is shown.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veritan::sxf {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// A line type: dash and gap lengths in millimetres, alternating, starting with a dash; empty for a
// continuous line.
struct LineType {
    std::string name;
    std::vector<double> pattern;
};

struct Layer {
    std::string name;
    bool shown = true; // as the file stores it; the viewer lets the user change it
};

// The paper. A drawing without a sheet record gets A1 landscape and `declared` false.
struct Sheet {
    std::string name;
    double width = 841, height = 594; // millimetres, as drawn (orientation applied)
    bool declared = false;
};

enum class ShapeKind : std::uint8_t {
    Polyline, // points; closed joins the last to the first; smooth draws a curve through them
    Ellipse,  // centre, radii, rotation; an arc from startDeg counter-clockwise to endDeg unless full
    Text,     // text at anchor, height and width of the whole string, angle, base point 1..9
    Marker,   // a point marker at anchor: markerCode, angleDeg, scale
    Area,     // rings (first the outline, then holes), filled solid or hatched
};

enum class AreaFill : std::uint8_t { Solid, Hatch };

struct Shape {
    ShapeKind kind = ShapeKind::Polyline;
    int layer = -1;       // index into Drawing::layers; -1 when the record named no known layer
    Rgb colour;
    int lineType = 0;     // index into Drawing::lineTypes
    double lineWidth = 0.25; // millimetres

    std::vector<Point> points; // Polyline
    bool closed = false;
    bool smooth = false;

    Point centre; // Ellipse
    double rx = 0, ry = 0, rotationDeg = 0, startDeg = 0, endDeg = 360;
    bool full = true;

    Point anchor; // Text, Marker
    std::string text;
    int font = -1; // index into Drawing::fonts
    double height = 0, width = 0, spacing = 0, angleDeg = 0, slantDeg = 0;
    int basePoint = 1; // 1 lower left, 2 lower centre, 3 lower right, 4..6 middle, 7..9 top
    int markerCode = 1;
    double scale = 1;

    std::vector<std::vector<Point>> rings; // Area
    AreaFill fill = AreaFill::Solid;
};

// Facts of the ISO 10303-21 header (HEADER section), for the P21 and SFC files alike.
struct FileHeader {
    std::vector<std::string> description; // FILE_DESCRIPTION, e.g. "SCADEC level2 feature_mode"
    std::string implementationLevel;      // "2;1"
    std::string fileName;
    std::string timeStamp;
    std::vector<std::string> authors;
    std::vector<std::string> organisations;
    std::string preprocessor;
    std::string originatingSystem;
    std::string authorisation;
    std::vector<std::string> schemas; // FILE_SCHEMA, e.g. "ASSOCIATIVE_DRAUGHTING"
    bool present = false;             // a HEADER section was found

    // "feature_mode" or "AP202_mode" as the description states it; empty when it states neither.
    std::string mode() const;
    // "level2" etc.; empty when not stated.
    std::string level() const;
    bool featureMode() const { return mode() == "feature_mode"; }
};

struct Drawing {
    FileHeader header;
    Sheet sheet;
    std::vector<Layer> layers;
    std::vector<LineType> lineTypes; // the predefined ones first, then those the file defines
    std::vector<std::string> fonts;  // text fonts, in the order the file defines them
    std::vector<Shape> shapes;       // in drawing order
    std::size_t records = 0;         // feature records read
    std::size_t skipped = 0;         // records not understood or out of bounds (left out, not fatal)
    bool truncated = false;          // a bound was reached; the rest of the file was left out
};

// Bounds that keep a hostile file from exhausting memory or time.
struct Limits {
    std::size_t maxShapes = 2'000'000;      // shapes after expanding placed sub-figures
    std::size_t maxRecords = 4'000'000;     // feature records
    std::size_t maxListItems = 1'000'000;   // numbers in one coordinate list
    std::size_t maxFigures = 100'000;       // sub-figure definitions
    std::size_t maxLayers = 256;
    std::size_t maxTableEntries = 256;      // colours, line types, widths, fonts each
};

// The outcome of reading: `ok` false with a Japanese message for input that is not an ISO 10303-21
// file at all; otherwise the drawing (possibly without shapes, e.g. for an AP202-mode file).
struct ReadResult {
    bool ok = false;
    std::string message;
    Drawing drawing;
};

// Reads SFC or P21 bytes (Shift_JIS text). Never reads outside `bytes`, never throws for bad
// input: records it does not understand are counted in `skipped` and left out.
ReadResult readDrawing(std::string_view bytes, const Limits& limits = {});

// Only the header (stops at the end of the HEADER section); false when there is none.
bool readHeader(std::string_view bytes, FileHeader& header);

// The predefined colours (codes 1 to 16) and line widths (codes 1 to 9), exposed for painters
// and tests.
Rgb predefinedColour(int code);
double predefinedWidth(int code);

} // namespace veritan::sxf
