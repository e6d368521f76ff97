/*
 * Tests XML loading and the helpers around it. Loading detects the encoding from a byte-order
 * mark, the declaration or the bytes themselves, decodes once to UTF-8 for the parser, and reports
 * errors with file, line, column and byte offset. The helpers read attribute and child values with
 * defaults, search for nodes in depth, escape quotes in element text and write lines as Shift_JIS
 * with CR LF. Another test checks that documents sharing node memory can be freed in any order.
 * Byte inputs are built from one photo document template, encoded as CP932, UTF-8 or UTF-16 as
 * each case needs.
 */
#include "base/Xml.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace veritan;
using veritan::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The template is a format string with one %s for the encoding label. The Japanese name uses ① and
// ～, which kCodes in the text tests lists among codes that need CP932 rather than strict
// Shift_JIS.
const char* kPhotoXml =
    "<?xml version=\"1.0\" encoding=\"%s\"?>\r\n"
    "<!DOCTYPE photodata SYSTEM \"PHOTO05.DTD\">\r\n"
    "<photodata DTD_version=\"05\">\r\n"
    "<写真情報><写真ファイル情報><写真ファイル名>P0000001.JPG</写真ファイル名>"
    "<写真ファイル日本語名>①現場～全景</写真ファイル日本語名></写真ファイル情報></写真情報>\r\n"
    "</photodata>\r\n";

std::string withLabel(const char* label) {
    char buf[1024];
    // snprintf cuts the output at 1024 bytes; the template plus any label used here stays well
    // below that.
    std::snprintf(buf, sizeof buf, kPhotoXml, label);
    return buf;
}

// Writes a byte-order mark, then each code point as two bytes in the chosen order. For example,
// '<' becomes 0x00 0x3C big-endian and 0x3C 0x00 little-endian.
std::string utf16(const std::string& utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // The test texts are BMP only.
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        if (c < 0x80)
            cp = c, i += 1;
        else if (c < 0xE0)
            cp = (c & 0x1F) << 6 | (utf8[i + 1] & 0x3F), i += 2;
        else
            cp = (c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F), i += 3;
        char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

std::string photoName(const XmlFile& file) {
    // Reads the Japanese name of the first photo file found anywhere below the root.
    return ChildText(FindNodeDeep(file.documentElement(), "写真ファイル情報"), "写真ファイル日本語名");
}

} // namespace

TEST(XmlLoad, DetectsTheEncodingAndDecodesOnce) {
    struct Case {
        const char* what;
        std::string bytes;
        XmlEncoding encoding;
    } cases[] = {
        {"Shift_JIS label", utf8ToCp932(withLabel("Shift_JIS")), XmlEncoding::Cp932},
        {"lower-case sjis label", utf8ToCp932(withLabel("shift_jis")), XmlEncoding::Cp932},
        {"SJIS label", utf8ToCp932(withLabel("SJIS")), XmlEncoding::Cp932},
        {"Windows-31J label", utf8ToCp932(withLabel("Windows-31J")), XmlEncoding::Cp932},
        {"cp932 label", utf8ToCp932(withLabel("cp932")), XmlEncoding::Cp932},
        {"no declaration, not UTF-8", utf8ToCp932(withLabel("x").substr(withLabel("x").find("<!DOCTYPE"))),
         XmlEncoding::Cp932},
        {"UTF-8 label", withLabel("UTF-8"), XmlEncoding::Utf8},
        {"UTF-8 with BOM over a wrong label", "\xEF\xBB\xBF" + withLabel("Shift_JIS"), XmlEncoding::Utf8},
        {"no declaration, valid UTF-8", withLabel("x").substr(withLabel("x").find("<!DOCTYPE")),
         XmlEncoding::Utf8},
        {"UTF-16LE with BOM", utf16(withLabel("UTF-16"), false), XmlEncoding::Utf16LE},
        {"UTF-16BE with BOM", utf16(withLabel("UTF-16"), true), XmlEncoding::Utf16BE},
    };
    TempDir dir;
    // Each case writes the same document in a different encoding and must give the same values
    // after loading. A BOM beats the declared label; without a declaration, valid UTF-8 is read as
    // UTF-8 and anything else as CP932.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = dir.writeBytes("PHOTO.XML", c.bytes);
        auto file = loadXmlFile(path);
        EXPECT_EQ(file->encoding(), c.encoding);
        EXPECT_EQ(file->path(), path);
        EXPECT_STREQ(file->documentElement().name(), "photodata");
        EXPECT_EQ(AttrText(file->documentElement(), "DTD_version"), "05");
        EXPECT_EQ(photoName(*file), "①現場～全景");
    }
}

TEST(XmlLoad, ErrorsNameTheFileAndThePosition) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t line, column, offset;
        const char* description;
    } cases[] = {
        // Line 3, after "<photodata>" and three kanji: 0x85 0x40 is no CP932 character.
        {"malformed Shift_JIS",
         utf8ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<photodata>\r\n<a>写真") +
             "\x85\x40" + "</a></photodata>",
         3, 6, 64, "Shift_JIS として読めないバイト 0x85 があります"},
        {"lead byte cut off at the end",
         utf8ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<写真>") + "\x8E", 2, 5, 49,
         "Shift_JIS として読めないバイト 0x8E があります"},
        {"end tag mismatch after kanji",
         utf8ToCp932(
             "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<写真情報>\n  <名>全景</写真>\n</写真情報>"),
         3, 10, 66, "開始タグと終了タグが対応していません"},
        {"malformed UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xE5\x86</a>", 2, 4, 42,
         "UTF-8 として読めないバイト 0xE5 があります"},
        {"empty file", "", 1, 1, 0, "ルート要素がありません"},
        // Parsing rewrites line ends and references in place; the position must not count the result.
        {"after CR LF lines and references in text",
         utf8ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<a>\r\nx&amp;&amp;&amp;y\r\n\r\n"
                     "<c/></b>"),
         5, 7, 76, "開始タグと終了タグが対応していません"},
        {"after line breaks made by character references in UTF-8 attributes",
         "<a t='1&#10;&#10;2'\r\n x='\r\n'\r\n></b>", 4, 4, 33, "開始タグと終了タグが対応していません"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = dir.writeBytes("PHOTO/PHOTO.XML", c.bytes);
        try {
            loadXmlFile(path);
            ADD_FAILURE() << "no exception";
        } catch (const XmlLoadError& e) {
            EXPECT_EQ(e.file(), path.string());
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.column(), c.column);
            EXPECT_EQ(e.offset(), c.offset);
            EXPECT_EQ(e.description(), c.description);
            // what() joins the file, line, column, offset and description into one message.
            EXPECT_EQ(std::string(e.what()), path.string() + ": " + std::to_string(c.line) + " 行 " +
                                                 std::to_string(c.column) + " 列 (" +
                                                 std::to_string(c.offset) + " バイト目): " + c.description);
        }
        // Bytes in memory are placed the same way.
        try {
            loadXmlString(c.bytes, "PHOTO.XML");
            ADD_FAILURE() << "no exception";
        } catch (const XmlLoadError& e) {
            EXPECT_EQ(std::make_tuple(e.line(), e.column(), e.offset()),
                      std::make_tuple(c.line, c.column, c.offset));
        }
    }
}

TEST(XmlLoad, MissingFileAndUnsupportedEncoding) {
    TempDir dir;
    // A missing file throws EFileNotFound, separate from the XmlLoadError raised for an
    // unsupported declared encoding or rejected UTF-16 bytes.
    EXPECT_THROW(loadXmlFile(dir.path() / "INDEX_C.XML"), EFileNotFound);
    EXPECT_THROW(loadXmlString("<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a/>", "X.XML"), XmlLoadError);
    EXPECT_THROW(loadXmlString("\xFF\xFE<\0a\0/\0>", "odd UTF-16"), XmlLoadError);
}

TEST(XmlValues, AttributeHelpersFallBackToTheDefault) {
    auto file = loadXmlString("<f Attr=\"12\" Neg=\"-3\" Lead=\" 7\" Trail=\"7 \" Word=\"abc\" Empty=\"\" "
                              "Big=\"99999999999\" Zero=\"0\"/>",
                              "FolderProperty.XML");
    pugi::xml_node f = file->documentElement();
    struct Case {
        const char* name;
        std::string text; // with default "d"
        int integer;      // with default -1
        bool flag;        // with default true
    } cases[] = {
        {"Attr", "12", 12, true},         {"Neg", "-3", -3, true},   {"Lead", " 7", 7, true},
        {"Trail", "7 ", -1, true},        {"Word", "abc", -1, true}, {"Empty", "", -1, true},
        {"Big", "99999999999", -1, true}, {"Zero", "0", 0, false},   {"Missing", "d", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AttrText(f, c.name, "d"), c.text);
        // Integers must fit in int and have nothing after the digits. A leading space is accepted,
        // but a trailing space, a word, empty text or a value past int range gives the default.
        EXPECT_EQ(AttrInt(f, c.name, -1), c.integer);
        // With default true, only Zero departs from the default by reading false.
        EXPECT_EQ(AttrBool(f, c.name, true), c.flag);
    }
    // A null node gives the defaults.
    EXPECT_EQ(AttrText(pugi::xml_node(), "Attr", "d"), "d");
    EXPECT_EQ(AttrInt(pugi::xml_node(), "Attr", 5), 5);
    EXPECT_FALSE(AttrBool(f, "Missing"));
    EXPECT_EQ(AttrText(f, std::string("Attr")), "12");
}

TEST(XmlValues, ChildHelpersReadOnlyTextOnlyElements) {
    auto file = loadXmlString("<r>"
                              "<Name>PHOTO</Name><Name>second</Name>"
                              "<Num>42</Num><NotNum>4 2</NotNum>"
                              "<Mixed>a<b/>c</Mixed><Nested><Name>x</Name></Nested><Empty/><Blank>   </Blank>"
                              "<Cdata><![CDATA[5]]></Cdata>"
                              "<T1>true</T1><T2>TRUE</T2><T3>True</T3><F1>true </F1><F2>false</F2><F3>1</F3>"
                              "</r>",
                              "FolderStructure.xml");
    pugi::xml_node r = file->documentElement();
    struct Case {
        const char* child;
        std::string text; // default "d"
        int integer;      // default -1
    } textCases[] = {
        {"Name", "PHOTO", -1}, {"Num", "42", 42},  {"NotNum", "4 2", -1}, {"Mixed", "d", -1},
        {"Nested", "d", -1},   {"Empty", "d", -1}, {"Blank", "d", -1},    {"Cdata", "5", 5},
        {"Absent", "d", -1},   {"name", "d", -1}, // names compare case-sensitively
    };
    for (const auto& c : textCases) {
        SCOPED_TRACE(c.child);
        // Only the first child with the name counts, and only when it holds nothing but text,
        // CDATA included. Mixed content, nested elements and empty or blank-only text give the
        // default.
        EXPECT_EQ(ChildText(r, c.child, "d"), c.text);
        EXPECT_EQ(ChildInt(r, c.child, -1), c.integer);
    }
    // NodeText gives an empty string, not a default, when there is no plain text.
    EXPECT_EQ(NodeText(r.child("Num")), "42");
    EXPECT_EQ(NodeText(r.child("Mixed")), "");
    EXPECT_EQ(NodeText(r.child("Empty")), "");
    EXPECT_EQ(NodeText(pugi::xml_node()), "");

    struct BoolCase {
        const char* child;
        bool withFalse; // default false
        bool withTrue;  // default true
    } boolCases[] = {
        {"T1", true, true},     {"T2", true, true},     {"T3", true, true},
        {"F1", false, false},   {"F2", false, false},   {"F3", false, false},
        {"Blank", false, true}, {"Empty", false, true}, {"Absent", false, true},
    };
    for (const auto& c : boolCases) {
        SCOPED_TRACE(c.child);
        // "true" in any letter case reads true, while other text, including 1 and "true ", reads
        // false. A missing, empty or blank child gives the default.
        EXPECT_EQ(ChildBool(r, c.child, false), c.withFalse);
        EXPECT_EQ(ChildBool(r, c.child, true), c.withTrue);
    }
    EXPECT_TRUE(ChildBool(pugi::xml_node(), "T1", true));
    EXPECT_EQ(ChildText(pugi::xml_node(), "Name", "d"), "d");
}

TEST(XmlValues, FindNodeDeepPrefersDirectChildrenThenSearchesInOrder) {
    struct Case {
        const char* what;
        const char* xml;
        const char* expectedId; // attribute id of the match; nullptr = none
    } cases[] = {
        {"direct child beats an earlier deep one", "<r><a><t id='deep'/></a><t id='direct'/></r>", "direct"},
        {"first subtree searched first", "<r><a><b><t id='a-b'/></b></a><c><t id='c'/></c></r>", "a-b"},
        {"within a subtree its direct children first", "<r><a><b><t id='deeper'/></b><t id='a'/></a></r>",
         "a"},
        {"no match", "<r><a><b/></a></r>", nullptr},
        {"names compare exactly", "<r><a><T id='upper'/></a></r>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = loadXmlString(c.xml, "x.xml");
        // The search looks at the start node's direct children first, then each child's subtree in
        // document order, applying the same rule inside each subtree.
        pugi::xml_node found = FindNodeDeep(file->documentElement(), "t");
        if (c.expectedId)
            EXPECT_STREQ(found.attribute("id").value(), c.expectedId);
        else
            EXPECT_FALSE(found);
    }
    EXPECT_FALSE(FindNodeDeep(pugi::xml_node(), "t"));
}

TEST(XmlValues, FindNodeDeepSurvivesAVeryDeepDocument) {
    const int depth = 100000;
    std::string xml;
    xml.reserve(depth * 8 + 32);
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    xml += "<t id='bottom'/>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    auto file = loadXmlString("<r>" + xml + "</r>", "deep.xml");
    // The bottom node lies 100000 levels down, and the absent name forces a walk of the whole
    // depth, so the search must not need one stack frame per level.
    EXPECT_STREQ(FindNodeDeep(file->documentElement(), "t").attribute("id").value(), "bottom");
    EXPECT_FALSE(FindNodeDeep(file->documentElement(), "none"));
}

TEST(XmlEscaping, OnlyElementTextIsEscaped) {
    struct Case {
        const char* line;
        const char* escaped;
    } cases[] = {
        {"<写真タイトル>\"足場\" 組立'前'</写真タイトル>",
         "<写真タイトル>&quot;足場&quot; 組立&apos;前&apos;</写真タイトル>"},
        {"<a x=\"1\">say \"hi\"</a>", "<a x=\"1\">say &quot;hi&quot;</a>"},
        {"<a x='1'>", "<a x='1'>"}, // nothing after the first '>'
        {"<a>no end tag \"", "<a>no end tag \""},
        {"plain \"text\"", "plain \"text\""},
        {"<a>1</a><b>\"2\"</b>", "<a>1</a><b>\"2\"</b>"}, // only the first span
        {"<表>ソ\"</表>", "<表>ソ&quot;</表>"},           // ソ is 0x83 0x5C in CP932: no confusion in UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeElementText(c.line), c.escaped) << c.line;
    EXPECT_EQ(EscapeQuotes("表'\"示"), "表&apos;&quot;示");
}

TEST(XmlEscaping, SaveEscapedLinesWritesShiftJisWithCrLf) {
    TempDir dir;
    auto path = dir.writeBytes("PHOTO.XML", "old");
    // The file is overwritten with CP932 text and CR LF after every line. Quotes in element text
    // become entities, while attribute quotes stay.
    SaveEscapedLines(path, {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", "<a t=\"1\">\"写真\"①</a>"});
    EXPECT_EQ(readFile(path), utf8ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
                                          "<a t=\"1\">&quot;写真&quot;①</a>\r\n"));
    auto file = loadXmlFile(path);
    EXPECT_EQ(NodeText(file->documentElement()), "\"写真\"①");

    // A character that Shift_JIS cannot hold goes out as a reference and reads back as itself.
    SaveEscapedLines(path, {"<a t=\"©\">©𠮷</a>"});
    // © becomes a reference both in the attribute and in the text, and loading turns each
    // reference back into the character.
    EXPECT_EQ(readFile(path), "<a t=\"&#xA9;\">&#xA9;&#x20BB7;</a>\r\n");
    file = loadXmlFile(path);
    EXPECT_EQ(NodeText(file->documentElement()), "©𠮷");
    EXPECT_EQ(std::string(file->documentElement().attribute("t").value()), "©");
}

// Large documents share the node memory pool; freeing them in any order, with documents built in
// code alongside, must leave every other document intact.
TEST(XmlLoad, DocumentsFreedInAnyOrderKeepTheirContent) {
    // Each record holds the tag plus its index and the index mod 7, so intact can verify every
    // record's content and order after other documents are freed.
    auto make = [](const std::string& tag, int records) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><photodata>";
        for (int i = 0; i < records; ++i)
            xml += "<写真情報><写真ファイル名>" + tag + std::to_string(i) +
                   "</写真ファイル名><メディア番号>" + std::to_string(i % 7) + "</メディア番号></写真情報>";
        return utf8ToCp932(xml + "</photodata>");
    };
    auto intact = [](const XmlFile& file, const std::string& tag, int records) {
        int i = 0;
        for (pugi::xml_node rec : file.documentElement().children("写真情報")) {
            if (ChildText(rec, "写真ファイル名") != tag + std::to_string(i) ||
                ChildInt(rec, "メディア番号") != i % 7)
                return false;
            ++i;
        }
        return i == records;
    };
    const int n = 30000; // more than one pool region per document
    auto a = loadXmlString(make("A", n), "A.XML");
    // A document built in code allocates nodes alongside the loaded ones and is freed later,
    // between other loads.
    auto built = std::make_unique<pugi::xml_document>();
    for (int i = 0; i < 1000; ++i)
        built->append_child("x").text().set(i);
    auto b = loadXmlString(make("B", n), "B.XML");
    a.reset(); // empties regions that are no longer filled
    auto c = loadXmlString(make("C", 50), "C.XML");
    auto d = loadXmlString(make("D", 50), "D.XML");
    d.reset(); // frees blocks in the region still being filled, beside C's
    auto e = loadXmlString(make("E", n), "E.XML");
    // Freeing the built document after E has loaded must leave B, C and E intact.
    built.reset();
    EXPECT_TRUE(intact(*b, "B", n));
    EXPECT_TRUE(intact(*c, "C", 50));
    EXPECT_TRUE(intact(*e, "E", n));
    b.reset();
    c.reset();
    e.reset();
    // A document loaded after all the others are freed must still come out intact.
    auto f = loadXmlString(make("F", 10), "F.XML");
    EXPECT_TRUE(intact(*f, "F", 10));
}
