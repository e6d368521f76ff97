// Reading CAD drawings of the feature-comment form: header facts, the definition tables, the drawn
// shapes, sub-figures and filled areas, and files that are broken or built to exhaust the reader.

#include "base/Text.h"
#include "sxf/SxfDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::sxf;

namespace {

// A drawing file around the given feature records (UTF-8 here, written out in Shift_JIS).
std::string sfc(const std::vector<std::string>& records, const std::string& mode = "feature_mode") {
    // The mode word is appended to "level2" in FILE_DESCRIPTION, e.g. mode "AP202_mode" gives
    // "level2 AP202_mode". The header test reads level() and mode() back from this one string.
    std::string out = "ISO-10303-21;\r\nHEADER;\r\nFILE_DESCRIPTION(('SCADEC level2 " + mode +
                      "'),'2;1');\r\nFILE_NAME('TEST.SFC','2024-04-01T09:00:00',('作成者'),('株式会社　常総建設'),"
                      "'SCADEC_API_Ver3.30$$3.1','generator','');\r\n"
                      "FILE_SCHEMA(('ASSOCIATIVE_DRAUGHTING'));\r\nENDSEC;\r\nDATA;\r\n";
    // Record ids start at 10 and rise by 10, so the records get #10, #20, #30 and so on. The
    // filled-area test relies on this when it names outlines by number.
    int id = 10;
    for (const std::string& r : records) {
        out += "/*SXF\r\n#" + std::to_string(id) + " = " + r + "\r\nSXF*/\r\n";
        id += 10;
    }
    out += "ENDSEC;\r\nEND-ISO-10303-21;\r\n";
    // Conversion happens once at the end, so every Japanese string in a record reaches the reader
    // as Shift_JIS bytes, including characters whose second byte is a backslash.
    return utf8ToCp932(out);
}

// EXPECT rather than ASSERT lets the test go on after a failed read and report the reader's
// message; the drawing is returned either way.
Drawing read(const std::string& bytes, const Limits& limits = {}) {
    ReadResult r = readDrawing(bytes, limits);
    EXPECT_TRUE(r.ok) << r.message;
    return std::move(r.drawing);
}

// The pointers refer into d.shapes and stay valid only while d lives unchanged.
std::vector<const Shape*> ofKind(const Drawing& d, ShapeKind kind) {
    std::vector<const Shape*> out;
    for (const Shape& s : d.shapes)
        if (s.kind == kind)
            out.push_back(&s);
    return out;
}

const std::string kLayers = "layer_feature(\\'外形\\','1')";

} // namespace

TEST(SxfDrawing, HeaderFactsOfBothForms) {
    const Drawing feature = read(sfc({kLayers}));
    EXPECT_TRUE(feature.header.present);
    EXPECT_TRUE(feature.header.featureMode());
    EXPECT_EQ(feature.header.level(), "level2");
    EXPECT_EQ(feature.header.implementationLevel, "2;1");
    EXPECT_EQ(feature.header.fileName, "TEST.SFC");
    EXPECT_EQ(feature.header.timeStamp, "2024-04-01T09:00:00");
    EXPECT_EQ(feature.header.authors, std::vector<std::string>{"作成者"});
    EXPECT_EQ(feature.header.organisations, std::vector<std::string>{"株式会社　常総建設"});
    EXPECT_EQ(feature.header.schemas, std::vector<std::string>{"ASSOCIATIVE_DRAUGHTING"});

    // An AP202-mode file: the header is read, and there is nothing to draw.
    const Drawing ap202 = read(sfc({}, "AP202_mode"));
    EXPECT_EQ(ap202.header.mode(), "AP202_mode");
    EXPECT_FALSE(ap202.header.featureMode());
    EXPECT_TRUE(ap202.shapes.empty());

    // readHeader fills a FileHeader without reading shapes; its false result for plain text is the
    // check that non-exchange input is refused.
    FileHeader only;
    ASSERT_TRUE(readHeader(sfc({kLayers}), only));
    EXPECT_EQ(only.organisations, feature.header.organisations);
    EXPECT_FALSE(readHeader("not a drawing", only));

    // Header strings written with the exchange escapes (UTF-16 in hex, a doubled apostrophe).
    const std::string escaped = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('x'),'2;1');\n"
                                "FILE_NAME('O''NEIL.P21','t',('\\X2\\5DE54E8B\\X0\\'),(''),'','','');\n"
                                "ENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";
    const Drawing e = read(escaped);
    EXPECT_EQ(e.header.fileName, "O'NEIL.P21");
    EXPECT_EQ(e.header.authors, std::vector<std::string>{"工事"});
}

TEST(SxfDrawing, ShapesWithTheirTablesAndSheet) {
    const Drawing d = read(sfc({
        kLayers,
        "layer_feature(\\'寸法\\','0')",
        "user_defined_colour_feature('10','20','30')",
        "user_defined_font_feature(\\'破線2\\','2','(4.0,2.0)')",
        "width_feature('0.350000')", // predefined: takes no user code
        "width_feature('0.300000')",
        "text_font_feature(\\'ＭＳ 明朝\\')",
        "line_feature('1','17','16','10','0.0','0.0','100.0','0.0')",
        "circle_feature('2','4','1','5','210.0','160.0','40.0')",
        "arc_feature('1','2','1','1','0.0','0.0','10.0','0','90.0','0.0')",
        "ellipse_feature('1','1','1','1','50.0','50.0','20.0','10.0','30.0')",
        "polyline_feature('1','1','1','1','3','(0.0,10.0,20.0)','(0.0,5.0,0.0)')",
        "spline_feature('1','1','1','1','0','3','(0.0,10.0,20.0)','(0.0,5.0,0.0)')",
        "text_string_feature('1','1','1',\\'表示　図面\\','10.0','20.0','3.5','30.0','0.5','15.0','0.0','5','1')",
        "point_marker_feature('1','3','30.0','30.0','2','0.0','1.0')",
        "drawing_sheet_feature(\\'一般図\\','2','0','0','0')",
    }));
    // Two layer records give two layers, and the second field sets visibility: '1' is shown and
    // '0' is hidden.
    ASSERT_EQ(d.layers.size(), 2u);
    EXPECT_EQ(d.layers[0].name, "外形");
    EXPECT_TRUE(d.layers[0].shown);
    EXPECT_FALSE(d.layers[1].shown);
    ASSERT_EQ(d.fonts, std::vector<std::string>{"ＭＳ 明朝"});
    EXPECT_EQ(d.sheet.name, "一般図");
    EXPECT_TRUE(d.sheet.declared);
    EXPECT_EQ(d.sheet.width, 420); // A2 portrait
    EXPECT_EQ(d.sheet.height, 594);
    EXPECT_EQ(d.skipped, 0u);

    // Seven records are tables and one is the sheet, so only the eight drawing records from
    // line_feature to point_marker_feature become shapes, in file order.
    ASSERT_EQ(d.shapes.size(), 8u);
    const Shape& line = d.shapes[0];
    // The line's fields are layer, colour, type and width. Colour 17 resolves to the user colour
    // (10,20,30), type 16 to the user font 破線2, and width 10 to 0.3 from the second width record,
    // since the predefined 0.35 takes no code.
    EXPECT_EQ(line.colour, (Rgb{10, 20, 30}));
    ASSERT_EQ(d.lineTypes.at(line.lineType).name, "破線2");
    EXPECT_EQ(d.lineTypes.at(line.lineType).pattern, (std::vector<double>{4, 2}));
    EXPECT_DOUBLE_EQ(line.lineWidth, 0.3);
    EXPECT_EQ(line.points, (std::vector<Point>{{0, 0}, {100, 0}}));

    const Shape& circle = d.shapes[1];
    EXPECT_EQ(circle.kind, ShapeKind::Ellipse);
    EXPECT_TRUE(circle.full);
    // Layer field '2' becomes index 1, because the drawing's layer numbers start at 1 and its
    // layer list starts at 0. The width code 5 reads as 0.5.
    EXPECT_EQ(circle.layer, 1);
    EXPECT_EQ(circle.colour, predefinedColour(4));
    EXPECT_EQ(circle.centre, (Point{210, 160}));
    EXPECT_EQ(circle.rx, 40);
    EXPECT_DOUBLE_EQ(circle.lineWidth, 0.5);

    // A clockwise arc from 90° to 0° is the quarter from 0° counter-clockwise to 90°.
    const Shape& arc = d.shapes[2];
    EXPECT_FALSE(arc.full);
    EXPECT_EQ(arc.startDeg, 0);
    EXPECT_EQ(arc.endDeg, 90);

    EXPECT_EQ(d.shapes[3].rotationDeg, 30);
    EXPECT_EQ(d.shapes[3].ry, 10);
    EXPECT_FALSE(d.shapes[4].smooth);
    EXPECT_TRUE(d.shapes[5].smooth);

    // 表 and 示 end in the byte of a backslash in Shift_JIS: the string must not end there.
    const Shape& text = d.shapes[6];
    EXPECT_EQ(text.kind, ShapeKind::Text);
    EXPECT_EQ(text.text, "表示　図面");
    // The text's font field '1' names the first and only text font, so the stored index is 0.
    EXPECT_EQ(text.font, 0);
    EXPECT_EQ(text.anchor, (Point{10, 20}));
    EXPECT_EQ(text.height, 3.5);
    EXPECT_EQ(text.width, 30);
    EXPECT_EQ(text.angleDeg, 15);
    EXPECT_EQ(text.basePoint, 5);
    EXPECT_EQ(d.shapes[7].kind, ShapeKind::Marker);
}

TEST(SxfDrawing, UnknownCodesFallBackInsteadOfDroppingTheShape) {
    // Colour 99, line type 40, width 30 and layer 7 name nothing the file defines.
    const Drawing d = read(sfc({kLayers, "line_feature('7','99','40','30','0','0','1','1')"}));
    ASSERT_EQ(d.shapes.size(), 1u);
    // Each unresolved code falls back on its own: layer -1, black, line type 0 and width 0.25. The
    // shape is still kept, so one shape remains.
    EXPECT_EQ(d.shapes[0].layer, -1);
    EXPECT_EQ(d.shapes[0].colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(d.shapes[0].lineType, 0);
    EXPECT_DOUBLE_EQ(d.shapes[0].lineWidth, 0.25);
}

TEST(SxfDrawing, SubFiguresArePlacedWhereTheSheetLocatesThem) {
    const Drawing d = read(sfc({
        kLayers,
        // members first, then the definition that takes them
        "line_feature('1','1','1','1','0.0','0.0','1000.0','0.0')",
        "circle_feature('1','1','1','1','0.0','0.0','500.0')",
        "text_string_feature('1','1','1',\\'A\\','0.0','0.0','350.0','350.0','0','0','0','1','1')",
        "sfig_org_feature(\\'平面図\\','1')",
        "sfig_org_feature(\\'未使用\\','1')", // defined with nothing, never placed
        // 1:100, turned by 90°, at (100, 50)
        "sfig_locate_feature('1',\\'平面図\\','100.0','50.0','90.0','0.01','0.01')",
        // stretched: the circle cannot stay a circle
        "sfig_locate_feature('1',\\'平面図\\','0.0','0.0','0.0','0.02','0.01')",
        "sfig_locate_feature('1',\\'存在しない\\','0.0','0.0','0.0','1','1')",
    }));
    // The three member shapes are placed twice, giving six. The empty figure is never placed and
    // adds nothing, and the placement of a missing figure is counted in skipped.
    ASSERT_EQ(d.shapes.size(), 6u);
    EXPECT_EQ(d.skipped, 1u); // the figure that does not exist
    const Shape& line = d.shapes[0];
    // Worked trace: the line (0,0)-(1000,0) scaled by 0.01 becomes (0,0)-(10,0), turned by 90° it
    // becomes (0,0)-(0,10), and moved by (100,50) it ends at (100,50)-(100,60).
    EXPECT_NEAR(line.points[0].x, 100, 1e-9);
    EXPECT_NEAR(line.points[0].y, 50, 1e-9);
    EXPECT_NEAR(line.points[1].x, 100, 1e-9);
    EXPECT_NEAR(line.points[1].y, 60, 1e-9);
    const Shape& circle = d.shapes[1];
    EXPECT_EQ(circle.kind, ShapeKind::Ellipse);
    // The radius 500 × 0.01 gives 5; the text height 350 × 0.01 gives 3.5, and its angle 0 plus
    // the 90° turn gives 90.
    EXPECT_NEAR(circle.rx, 5, 1e-9);
    const Shape& text = d.shapes[2];
    EXPECT_NEAR(text.height, 3.5, 1e-9);
    EXPECT_NEAR(text.angleDeg, 90, 1e-9);

    // The second placement starts at shapes[3], so index 4 is its circle. Scaling x by 0.02 and y
    // by 0.01 turns radius 500 into half-axes 10 and 5, which the reader draws as a polyline;
    // hence the looser 1e-6 bound on its extreme points.
    const Shape& stretched = d.shapes[4];
    ASSERT_EQ(stretched.kind, ShapeKind::Polyline);
    double maxX = 0, maxY = 0;
    for (const Point& p : stretched.points) {
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(maxX, 10, 1e-6);
    EXPECT_NEAR(maxY, 5, 1e-6);
}

TEST(SxfDrawing, CompositeCurvesOutlineFilledAreas) {
    const Drawing d = read(sfc({
        kLayers,
        "polyline_feature('1','1','1','1','5','(0,10,10,0,0)','(0,0,10,10,0)')", // #20
        "composite_curve_org_feature('2','1','1','1')",                          // #30, shown, red
        "polyline_feature('1','1','1','1','5','(2,4,4,2,2)','(2,2,4,4,2)')",     // #40
        "composite_curve_org_feature('1','1','1','0')",                          // #50, outline only
        "fill_area_style_colour_feature('1','3','30','1','(50)')",
        "fill_area_style_colour_feature('1','3','999','0','()')", // no such outline
    }));
    // The last field of a composite curve decides whether its outline is drawn. #30 ('1') leaves
    // its member polyline drawn in colour 2, while #50 ('0') serves only as the hole; with the
    // fill, that makes two shapes.
    ASSERT_EQ(d.shapes.size(), 2u);
    EXPECT_EQ(d.shapes[0].colour, predefinedColour(2));
    const Shape& area = d.shapes[1];
    ASSERT_EQ(area.kind, ShapeKind::Area);
    EXPECT_EQ(area.fill, AreaFill::Solid);
    EXPECT_EQ(area.colour, predefinedColour(3));
    // The outer ring comes from #30 and the hole from #50, whose first point is (2,2); the fill
    // that names #999 is skipped.
    ASSERT_EQ(area.rings.size(), 2u);
    EXPECT_EQ(area.rings[1].front(), (Point{2, 2}));
    EXPECT_EQ(d.skipped, 1u);
}

TEST(SxfDrawing, DimensionsDrawTheirLinesArrowsAndText) {
    // layer colour type width | dimension line | projection 1 (flag + 6) | projection 2 |
    // arrow 1 | arrow 2 | text flag | font str x y h w spc angle slant base direction
    const Drawing d = read(sfc({
        kLayers,
        "linear_dim_feature('1','1','1','1','0','10','100','10',"
        "'1','0','0','0','2','0','12','1','100','0','100','2','100','12',"
        "'1','1','0','10','1','1','1','100','10','1',"
        "'1','1',\\'100\\','45','11','3','9','0','0','0','2','1')",
    }));
    EXPECT_EQ(d.skipped, 0u);
    // One dimension record is expected to give three polylines, two filled areas for its arrows,
    // and its value text "100" anchored at (45,11).
    EXPECT_EQ(ofKind(d, ShapeKind::Polyline).size(), 3u);
    EXPECT_EQ(ofKind(d, ShapeKind::Area).size(), 2u);
    const auto texts = ofKind(d, ShapeKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "100");
    EXPECT_EQ(texts[0]->anchor, (Point{45, 11}));
}

TEST(SxfDrawing, BrokenAndHostileInputs) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        size_t shapes;
    };
    std::string unterminated = sfc({kLayers, "line_feature('1','1','1','1','0','0','1','1')"});
    unterminated = unterminated.substr(0, unterminated.find("SXF*/", unterminated.find("line_feature")));
    std::string badBytes = sfc({kLayers, "text_string_feature('1','1','1',\\'AB\\','0','0','1','1','0','0','0','1','1')"});
    // Two bytes replace the two letters, so the record keeps its length and only the string
    // content becomes undecodable.
    badBytes.replace(badBytes.find("AB"), 2, "\x81\xFF");
    // Only the empty and the non-exchange inputs must fail. Every other case must still read,
    // either keeping the shapes it can build or dropping the bad record without stopping.
    const Case cases[] = {
        {"empty", "", false, 0},
        {"not an exchange file", "%PDF-1.4\n", false, 0},
        {"header only, no data", "ISO-10303-21;\nHEADER;\n", true, 0},
        {"record without its end still reads", unterminated, true, 1},
        {"string without its end", sfc({"layer_feature(\\'A,'1')", "line_feature('1','1','1','1','0','0','1','1')"}),
         true, 1},
        {"list without its end", sfc({"polyline_feature('1','1','1','1','2','(0,1','(0,1)')"}), true, 0},
        {"point counts that differ", sfc({"polyline_feature('1','1','1','1','3','(0,1,2)','(0,1)')"}), true, 0},
        {"numbers that are not numbers",
         sfc({"line_feature('1','1','1','1','x','0','1','1')", "circle_feature('1','1','1','1','0','0','nan')"}),
         true, 0},
        {"a negative radius", sfc({"circle_feature('1','1','1','1','0','0','-5')"}), true, 0},
        {"bytes without Shift_JIS meaning", badBytes, true, 1},
        {"nesting deeper than any record",
         sfc({"line_feature(" + std::string(200, '(') + std::string(200, ')') + ")"}), true, 0},
        {"id without record", "ISO-10303-21;\nDATA;\n/*SXF\n# = #12 =\nSXF*/\n/*SXF\n#", true, 0},
        {"holes numbered beyond any record",
         sfc({kLayers, "polyline_feature('1','1','1','1','5','(0,10,10,0,0)','(0,0,10,10,0)')",
              "composite_curve_org_feature('1','1','1','0')",
              "fill_area_style_colour_feature('1','3','30','1','(5e44,-1,-5e44)')"}),
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = readDrawing(c.bytes);
        EXPECT_EQ(r.ok, c.ok);
        // A failed read must always explain itself through a non-empty message.
        if (!c.ok)
            EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(r.drawing.shapes.size(), c.shapes);
    }
}

TEST(SxfDrawing, BoundsStopFiguresThatMultiplyThemselves) {
    // Each level places the one below ten times: 10^7 shapes if nothing stopped it.
    std::vector<std::string> records = {kLayers, "line_feature('1','1','1','1','0','0','1','1')",
                                        "sfig_org_feature(\\'F0\\','3')"};
    // F0 holds one line. Each level places the level below ten times at x offsets 0 to 9, then
    // defines the next figure from those placements. A final placement of F7 would expand to 10^7
    // lines.
    for (int level = 1; level <= 7; ++level) {
        for (int k = 0; k < 10; ++k)
            records.push_back("sfig_locate_feature('1',\\'F" + std::to_string(level - 1) + "\\','" +
                              std::to_string(k) + "','0','0','1','1')");
        records.push_back("sfig_org_feature(\\'F" + std::to_string(level) + "\\','3')");
    }
    records.push_back("sfig_locate_feature('1',\\'F7\\','0','0','0','1','1')");
    Limits limits;
    limits.maxShapes = 50'000;
    const Drawing d = read(sfc(records), limits);
    // The reader must flag the drawing as truncated and keep at most maxShapes shapes, instead of
    // expanding every level.
    EXPECT_TRUE(d.truncated);
    EXPECT_LE(d.shapes.size(), limits.maxShapes);

    // A list longer than allowed leaves the record out and the rest of the file readable.
    std::string xs = "(", ys = "(";
    // Builds "(0,1,...,99)" for x and a hundred zeros for y, so both lists hold 100 items, twice
    // the limit of 50 set below.
    for (int i = 0; i < 100; ++i) {
        xs += std::to_string(i) + (i < 99 ? "," : ")");
        ys += "0" + std::string(i < 99 ? "," : ")");
    }
    // Limits is reset before each check, so only one bound differs from its default at a time.
    limits = {};
    limits.maxListItems = 50;
    const Drawing lists =
        read(sfc({"polyline_feature('1','1','1','1','100','" + xs + "','" + ys + "')",
                  "line_feature('1','1','1','1','0','0','1','1')"}),
             limits);
    // The 100-item polyline is skipped and counted; the line after it is still read, giving one
    // shape.
    EXPECT_EQ(lists.shapes.size(), 1u);
    EXPECT_EQ(lists.skipped, 1u);

    limits = {};
    // Three identical layer records against a limit of two leave two layers.
    limits.maxLayers = 2;
    const Drawing layers = read(sfc({kLayers, kLayers, kLayers}), limits);
    EXPECT_EQ(layers.layers.size(), 2u);
}
