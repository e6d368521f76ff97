/*
 * Tests the CSV list's field encoding, parsing and lenient Shift_JIS decoding, the history CSV
 * that TOutputCSV writes from the inspection history, and the OutPutInfo.xml helpers that pick
 * header names, construction details, standards and header pairs. The CSV tests round-trip rows
 * through EncodeRow and ParseText, or through files in a TempFolder. The history tests build a
 * Deliverable, set inspection states and comments on its entities, and compare the written bytes
 * after converting them back to UTF-8. Functions that look in the executable folder need
 * setExecutableFolderForTesting set before the call and cleared after it.
 */
#include "base/ProgramFolders.h"
#include "inspection/CsvList.h"
#include "inspection/HistoryFixture.h"
#include "inspection/InspectHistory.h"
#include "inspection/OutPutInfo.h"
#include "inspection/OutputCSV.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;
using namespace veritan::histtest;
using ::testing::ElementsAre;

namespace {

using Rows = std::vector<TCsvRow>;

// ---- fields and rows -------------------------------------------------------------------------

struct FieldCase {
    // Label passed to SCOPED_TRACE so a failure names its case.
    const char* what;
    std::string field;
    // Expected EncodeField output: quoted only when the field holds a comma, quote or line break,
    // with inner quotes doubled; trail bytes 0x5C and 0x7C alone never cause quoting.
    std::string encoded;
};

// "ソ", "表" and "能" end with the byte 0x5C in Shift_JIS; "－" (0x817C) and "ポ" (0x837C) with '|'.
const FieldCase fieldCases[] = {
    {"empty", "", ""},
    {"plain", "検査済", "検査済"},
    {"comma", "錆あり,要再塗装", "\"錆あり,要再塗装\""},
    {"quote", "「\"A\"」を確認", "\"「\"\"A\"\"」を確認\""},
    {"quote before comma", "x\",y", "\"x\"\",y\""},
    {"trail byte 0x5C", "ソフト表示能力", "ソフト表示能力"},
    {"trail byte 0x7C", "－ポ", "－ポ"},
    {"all together", "表\",ソ,\"能", "\"表\"\",ソ,\"\"能\""},
    {"line break", "一行目\r\n二行目", "\"一行目\r\n二行目\""},
};

TEST(CsvListTest, FieldsAreEncodedAndReadBackUnchanged) {
    for (const FieldCase& c : fieldCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TCsvList::EncodeField(c.field), c.encoded);
        // The field sits between two fixed fields, so the round trip also checks that a quoted
        // middle field does not swallow its neighbours' commas.
        const TCsvRow row{"検査済", c.field, "末尾"};
        // Parsing the encoded row plus CRLF must give back exactly one row equal to the original,
        // so encoding and parsing invert each other for every case.
        EXPECT_EQ(TCsvList::ParseText(TCsvList::EncodeRow(row) + "\r\n"), Rows{row});
    }
}

TEST(CsvListTest, ReadingRules) {
    struct Case {
        const char* what;
        std::string text;
        Rows rows;
    };
    // The two quote cases differ only in whether a closing quote appears later: if one does, the
    // field spans the line break ("a\r\nb"); if none ever does, the field stops at its own line
    // end and the later lines parse as ordinary rows.
    const Case cases[] = {
        {"trailing comma gives an empty last field", "a,b,\r\n", {{"a", "b", ""}}},
        {"blank line is a row without fields", "a\r\n\r\nb\r\n", {{"a"}, {}, {"b"}}},
        {"last line without a break", "a,b", {{"a", "b"}}},
        {"LF and CR alone end lines", "a\nb\rc", {{"a"}, {"b"}, {"c"}}},
        {"quoted empty field", "\"\",x", {{"", "x"}}},
        {"text after a closing quote is kept", "\"ab\"cd,e", {{"abcd", "e"}}},
        {"unclosed quote runs over the line break", "\"a\r\nb\",c\r\nd", {{"a\r\nb", "c"}, {"d"}}},
        {"a quote never closed ends at its line, the rows after it stay",
         "x,\"ab\r\nc,d\r\ne\r\n",
         {{"x", "ab"}, {"c", "d"}, {"e"}}},
        {"a single field", "名称", {{"名称"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TCsvList::ParseText(c.text), c.rows);
    }
}

TEST(CsvListTest, AQuoteNeverClosedCostsAtMostItsOwnRow) {
    // Rows of at most three fields; a line starting with "済," begins a row of its own.
    TCsvShape shape;
    // MaxFields rejects a close that would make the row too long: closing at "more\"" would give
    // x, the open field, b and c, four fields against three, so the quote stays in the text and
    // the open field ends at its line.
    shape.MaxFields = 3;
    // Lines for which StartsRow is true never continue an open field, so in the fourth case
    // "済,b,c\"" begins a new row even though its final quote could close the field.
    shape.StartsRow = [](std::string_view line) { return line.starts_with("済,"); };
    struct Case {
        const char* what;
        std::string text;
        Rows rows;
    };
    const Case cases[] = {
        {"a later quoted field is not taken for the close",
         "済,a,\"open\r\n済,b,\"x, y\"\r\n済,c,z\r\n",
         {{"済", "a", "open"}, {"済", "b", "x, y"}, {"済", "c", "z"}}},
        {"a close followed by text is no close", "x,\"open\r\ny,\"zz\"\r\n", {{"x", "open"}, {"y", "zz"}}},
        {"a close that would make the row too long",
         "x,\"open\r\nmore\",b,c\r\n",
         {{"x", "open"}, {"more\"", "b", "c"}}},
        {"a line that begins a row is never inside a field",
         "x,\"open\r\n済,b,c\"\r\n",
         {{"x", "open"}, {"済", "b", "c\""}}},
        {"a real line break inside a last field", "済,a,\"one\r\ntwo\"\r\n済,b,c\r\n",
         {{"済", "a", "one\r\ntwo"}, {"済", "b", "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a shape, the default reading rules still hold; the shape only limits where an open
        // quote may close.
        EXPECT_EQ(TCsvList::ParseText(c.text, shape), c.rows);
    }
}

// ToCp932 writes every character in some form, and DecodeLeniently turns each undecodable unit
// into one U+FFFD without losing the bytes after it.
TEST(CsvListTest, NothingIsRefusedOnTheWayOutAndBadBytesCostOneCharacter) {
    TCsvList list;
    list.Add({"〜−‖¢£¬—", "髙𠮷", "&#x41;"});
    // The JIS/Windows pairs in their Windows form; 髙 is in the code page; 𠮷 as a reference; text that
    // looks like a reference with its ampersand written as one, so it is not read as one.
    EXPECT_EQ(list.ToCp932(),
              "\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5C,\xFB\xFC&#x20BB7;,&#x26;#x41;\r\n");

    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // An unassigned lead-trail pair costs one U+FFFD, but a lead byte followed by a comma or by
    // the end is replaced alone and the next byte is kept, so a broken pair never eats a
    // separator.
    const Case cases[] = {
        {"valid text", "\x8C\x9F\x8D\xB8,a", "検査,a"},
        {"an unassigned pair is one character", "a\x85\x40" "b", "a\uFFFDb"},
        {"a lead byte before a comma goes alone", "\x81,b\r\nc", "\uFFFD,b\r\nc"},
        {"a lead byte at the end", "ab\x81", "ab\uFFFD"},
        {"bytes that are never text", "\x80\xA0\xFD\x8C\x9F", "\uFFFD\uFFFD\uFFFD検"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag starts false and must end true exactly when the output holds a U+FFFD.
        bool replaced = false;
        EXPECT_EQ(TCsvList::DecodeLeniently(c.bytes, &replaced), c.text);
        EXPECT_EQ(replaced, c.text.find("\uFFFD") != std::string::npos);
    }
}

TEST(CsvListTest, FileIsShiftJisWithCrLfAndNoBom) {
    TempFolder temp;
    TCsvList list;
    list.Add({"名称", "改定履歴"});
    // An empty row is written as an empty line and read back as a row with no fields.
    list.Add({});
    list.Add({"ソ", "a,\"b\""});
    list.SaveToFile(temp / "H.CSV");

    const std::string bytes = readFile(temp / "H.CSV");
    EXPECT_EQ(bytes, utf8ToCp932("名称,改定履歴\r\n\r\nソ,\"a,\"\"b\"\"\"\r\n"));
    // find('\n') is the end of the first line; +1 starts the blank line, whose CRLF takes two
    // bytes, so +3 is the first byte of the third line.
    EXPECT_EQ(bytes.substr(bytes.find('\n') + 3, 2), "\x83\x5C"); // "ソ" kept as its two bytes

    TCsvList back;
    back.LoadFromFile(temp / "H.CSV");
    // The loaded rows equal the saved ones, including the empty row and the doubled quotes.
    EXPECT_EQ(back.Rows, list.Rows);

    // Reading also takes UTF-8 with a byte-order mark.
    writeFileAtomically(temp / "U.CSV", "\xEF\xBB\xBF"
                                        "検査状態,ファイル名\r\n");
    back.LoadFromFile(temp / "U.CSV");
    EXPECT_EQ(back.Rows, (Rows{{"検査状態", "ファイル名"}}));
    // ... and without one, as spreadsheets save it; Shift_JIS that happens to be ASCII stays as it is.
    writeFileAtomically(temp / "U8.CSV", "検査状態,ファイル名\r\n");
    back.LoadFromFile(temp / "U8.CSV");
    EXPECT_EQ(back.Rows, (Rows{{"検査状態", "ファイル名"}}));
    // ASCII-only bytes read the same in both encodings, so either reading gives these rows.
    writeFileAtomically(temp / "A.CSV", "P0000001.JPG,x\r\n");
    back.LoadFromFile(temp / "A.CSV");
    EXPECT_EQ(back.Rows, (Rows{{"P0000001.JPG", "x"}}));

    writeFileAtomically(temp / "BAD.CSV", "\x81\x20,x\r\ny\r\n"); // a lead byte without a trail byte
    back.LoadFromFile(temp / "BAD.CSV");
    // The lone lead byte becomes U+FFFD, the space after it survives, and the next line parses
    // normally.
    EXPECT_EQ(back.Rows, (Rows{{"\uFFFD ", "x"}, {"y"}}));
}

// ---- the history CSV ---------------------------------------------------------------------------

class OutputCsvTest : public ::testing::Test {
protected:
    // history is built over d.root, so d must be declared before history; members initialise in
    // declaration order: d, history, temp.
    OutputCsvTest() : history(d.root) {}

    // true asks for every entry regardless of the display filter, as the save question does.
    std::vector<TCustomEntity*> entries() { return OutputEntries(history, true); }

    Deliverable d;
    TInspectHistory history;
    TempFolder temp;
    const TNameValueList standards{{"名称", "改定履歴"}, {"土木工事", "平成28年3月"}};
    // The comma in the second value checks that header values are quoted as well.
    const TNameValueList pairs{{"工事番号", "R05-0123"}, {"工事名称", "護岸,補修"}};
};

TEST_F(OutputCsvTest, WritesStandardsDetailsAndHistoryInOrder) {
    d.photo->SetInspectState(isInspected);
    d.boring->SetInspectState(isFinding);
    d.boring->SetComment("コア写真不足");
    d.drawing->SetInspectState(isFinding);
    d.drawing->SetComment("寸法\"300\",要確認");
    d.meetFile->SetComment("状態なしのコメント"); // not inspected: not in the history, not written

    TOutputCSV csv;
    ASSERT_TRUE(csv.Write(temp / "OUT.CSV", standards, entries(), pairs)) << csv.ErrorDetail();
    // Three blocks separated by empty rows: standards, header pairs, then the caption row and one
    // row per inspected entry; isInspected is written as 検査済, isFinding as 指摘あり, and the boring
    // folder, having no file name, leaves that column empty.
    EXPECT_EQ(cp932ToUtf8(readFile(temp / "OUT.CSV")),
              "名称,改定履歴\r\n"
              "土木工事,平成28年3月\r\n"
              "\r\n"
              "工事番号,R05-0123\r\n"
              "工事名称,\"護岸,補修\"\r\n"
              "\r\n"
              "検査状態,ファイル名,名称,フォルダ名,コメント\r\n"
              "検査済,P0000001.JPG,1,PHOTO\\PIC,\r\n"
              "指摘あり,,ボーリング1,BORING\\DATA,コア写真不足\r\n"
              "指摘あり,D0BZ001Z.P21,D0BZ001Z.P21,DRAWINGF,\"寸法\"\"300\"\",要確認\"\r\n");
}

TEST_F(OutputCsvTest, ExportWithFindingsFilterWritesOnlyFindings) {
    d.photo->SetInspectState(isInspected);
    d.drawing->SetInspectState(isFinding);
    // With the display filter on findings, OutputEntries with false keeps only the drawing.
    history.SetDisplayFilter(isFinding);

    // Empty standards and pairs still leave their separating blank rows, which puts the one entry
    // at index 3.
    const TCsvList list = TOutputCSV::BuildList({}, OutputEntries(history, false), {});
    ASSERT_EQ(list.Count(), 4u); // two blank lines, the captions, one entry
    EXPECT_THAT(list[3], ElementsAre("指摘あり", "D0BZ001Z.P21", "D0BZ001Z.P21", "DRAWINGF", ""));
    EXPECT_EQ(OutputEntries(history, true).size(), 2u); // the save question exports everything
}

TEST_F(OutputCsvTest, NoCharacterMakesTheHistoryUnsavableAndAFailedWriteSaysWhy) {
    d.drawing->SetInspectState(isFinding);
    d.drawing->SetComment("絵文字😀"); // no Shift_JIS form: written as a reference

    TOutputCSV csv;
    ASSERT_TRUE(csv.Write(temp / "OUT.CSV", standards, entries(), pairs)) << csv.ErrorDetail();
    EXPECT_THAT(cp932ToUtf8(readFile(temp / "OUT.CSV")), ::testing::HasSubstr(",絵文字&#x1F600;\r\n"));

    // A missing folder makes Write return false and fill ErrorDetail; the text shown to the user
    // is the fixed CsvOutputFailedMessage.
    EXPECT_FALSE(csv.Write(temp / "NO_SUCH_FOLDER" / "OUT.CSV", standards, entries(), pairs));
    EXPECT_FALSE(csv.ErrorDetail().empty());
    EXPECT_EQ(CsvOutputFailedMessage, "CSV出力に失敗しました。");
}

// ---- OutPutInfo.xml, construction details, standards and header pairs --------------------------

TEST(OutPutInfoTest, ElementNamesByStandardCode) {
    TempFolder temp;
    // Upper case on disc: the name is matched without regard to case.
    temp.writeCp932("OUTPUTINFO.XML", R"(<?xml version="1.0" encoding="Shift_JIS"?>
<OutPutInfo>
  <Info Attr="Const05_H28"><Number>古い番号</Number></Info>
  <Info Attr="Const05_H28"><Number>工事番号</Number><Name>工事名称</Name><LineName>対象水系路線名</LineName>
    <StartDate>工期開始日</StartDate><EndDate>工期終了日</EndDate></Info>
  <Info Attr="ConstEZ04"><Number>大文字EZ</Number></Info>
  <Info Attr="ConstEz04"><Number>契約番号</Number></Info>
</OutPutInfo>)");

    struct Case {
        std::uint8_t standard;
        std::vector<std::string> names;
    };
    // A successful load replaces names with exactly five entries, empty where the matching Info
    // element lacks that child; a standard without a code still returns true with five empty
    // strings.
    const Case cases[] = {
        {52, {"工事番号", "工事名称", "対象水系路線名", "工期開始日", "工期終了日"}}, // the last child wins
        {67, {"契約番号", "", "", "", ""}}, // "Ez" as this file spells it
        {3, {"", "", "", "", ""}},          // a standard without a code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.standard));
        std::vector<std::string> names{"前の値"};
        EXPECT_TRUE(LoadOutputElementNames(temp.path(), c.standard, names));
        EXPECT_EQ(names, c.names);
    }

    TempFolder empty;
    std::vector<std::string> names{"前の値"};
    // Without OutPutInfo.xml the load returns false and leaves names untouched.
    EXPECT_FALSE(LoadOutputElementNames(empty.path(), 52, names));
    EXPECT_EQ(names, std::vector<std::string>{"前の値"});

    EXPECT_EQ(OutputStandardCode(34), "ConstEz01");
    EXPECT_EQ(OutputStandardCode(74), "ConstEz04_R04");
    // Standard 75 has no code and gives an empty string.
    EXPECT_EQ(OutputStandardCode(75), "");
}

TEST(OutPutInfoTest, DeliverableTakesTheFileOfItsOrganisationAndFirstStandard) {
    TempFolder temp;
    // Points the executable folder at temp so the per-organisation file under Veritan/OwnerDat is
    // found; reset at the end so later tests see the default.
    setExecutableFolderForTesting(temp.path());
    std::filesystem::create_directories(temp / "Veritan/OwnerDat/Agri");
    temp.writeCp932("Veritan/OwnerDat/Agri/OutPutInfo.xml", R"(<?xml version="1.0" encoding="Shift_JIS"?>
<Info><Std Attr="Const05_H28"><Number>工事番号</Number><Name>工事名称</Name></Std>
<Std Attr="Design04_H28"><Number>業務番号</Number></Std></Info>)");

    Deliverable d;
    TDataInfo info;
    // In this test OwnerType 2 is the organisation whose file is in Agri; with no book yet, no
    // standard applies.
    info.OwnerType = 2;
    EXPECT_TRUE(OutputElementNames(info).empty()); // no applicable standard
    // Kind 52 is added first, so its Const05_H28 entry supplies the names; the second book does
    // not change them.
    info.Books.Add().Kind = 52;
    info.Books.Add().Kind = 57;
    EXPECT_EQ(OutputElementNames(info), (std::vector<std::string>{"工事番号", "工事名称", "", "", ""}));

    TOutputInfoOptions options;
    options.ConstTerm = options.Inspector = false;
    // With ConstTerm and Inspector off, four pairs remain; the file has no LineName element, so
    // the default label 対象路線水系名 appears with an empty value.
    EXPECT_EQ(OutputHeaderPairs(info, d.root.Node, options, "2024/05/20", "山田"),
              (TNameValueList{{"工事番号", "R05-0123"},
                              {"工事名称", "〇〇川護岸補修工事"},
                              {"対象路線水系名", ""},
                              {"検査日付", "2024/05/20"}}));
    info.OwnerType = 3; // no file for that organisation
    EXPECT_TRUE(OutputElementNames(info).empty());
    setExecutableFolderForTesting({});
}

TEST(OutPutInfoTest, ConstructionDetailTakesTheFirstTextBelowTheRootsChildren) {
    pugi::xml_document doc;
    doc.load_string(R"(<root>
      <工事番号>root の子そのものは比べない</工事番号>
      <A><B><工事番号></工事番号><C><工事番号>深い値</工事番号></C></B></A>
      <D><工事番号>後の兄弟</工事番号><工事名称>名称</工事名称></D>
    </root>)");
    const pugi::xml_node root = doc.document_element();
    // root's direct child is skipped, the empty element under B is passed over, and the first
    // non-empty text in document order below A wins over the later one under D.
    EXPECT_EQ(ConstructionDetail(root, "工事番号"), "深い値");
    EXPECT_EQ(ConstructionDetail(root, "工事名称"), "名称");
    EXPECT_EQ(ConstructionDetail(root, "工期"), "");
    // A name that never appears, or an empty name, gives an empty string.
    EXPECT_EQ(ConstructionDetail(root, ""), "");
}

TEST(OutPutInfoTest, StandardsList) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> books;
        TNameValueList expected;
    };
    // The caption pair always comes first; the second book, having no revision text, is dropped,
    // and a repeated name keeps its first position but takes the later value.
    const Case cases[] = {
        {"second without revision text is dropped",
         {{"土木工事", "平成28年3月"}, {"機械設備", ""}},
         {{"名称", "改定履歴"}, {"土木工事", "平成28年3月"}}},
        {"a repeated name replaces the value",
         {{"土木工事", "平成22年9月"}, {"電気", "平成24年"}, {"土木工事", "平成28年3月"}},
         {{"名称", "改定履歴"}, {"土木工事", "平成28年3月"}, {"電気", "平成24年"}}},
        {"no standards", {}, {{"名称", "改定履歴"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBooks books;
        for (const auto& [name, history] : c.books) {
            TBook& book = books.Add();
            book.Name = name;
            book.History = history;
        }
        EXPECT_EQ(BuildStandardsList(books), c.expected);
    }
}

TEST(OutPutInfoTest, HeaderPairsFollowTheTickedBoxes) {
    Deliverable d;
    const std::vector<std::string> names{"工事番号", "工事名称", "対象水系路線名", "工期開始日",
                                         "工期終了日"};
    // Read looks each of the five names up below the root; Term joins start and end with " ～ ",
    // turning the index file's hyphens into slashes.
    const TConstructionDetails details = TConstructionDetails::Read(names, d.root.Node);
    EXPECT_EQ(details.Term, "2023/04/01 ～ 2024/03/15");

    TOutputInfoOptions all;
    // With every box ticked the order is number, name, line name, term, date, inspector.
    EXPECT_EQ(BuildHeaderPairs(details, all, "2024/05/20", "山田"),
              (TNameValueList{{"工事番号", "R05-0123"},
                              {"工事名称", "〇〇川護岸補修工事"},
                              {"対象水系路線名", "一級〇〇川"},
                              {"工期", "2023/04/01 ～ 2024/03/15"},
                              {"検査日付", "2024/05/20"},
                              {"検査担当者", "山田"}}));

    TOutputInfoOptions none;
    none.LineName = none.ConstTerm = none.InspectDate = none.Inspector = false;
    // Number and name are always written; only the four optional pairs follow the boxes.
    EXPECT_EQ(BuildHeaderPairs(details, none, "2024/05/20", "山田"),
              (TNameValueList{{"工事番号", "R05-0123"}, {"工事名称", "〇〇川護岸補修工事"}}));

    // Without OutPutInfo.xml: design texts and empty values.
    const TConstructionDetails bare = TConstructionDetails::Read({}, d.root.Node);
    EXPECT_EQ(BuildHeaderPairs(bare, none, "", ""), (TNameValueList{{"工事番号", ""}, {"工事名称", ""}}));
    // The fallback label's word order differs from the file's 対象水系路線名.
    EXPECT_EQ(bare.LineNameLabel, "対象路線水系名");
    EXPECT_EQ(bare.Term, "");

    // The inspector's name is cut at 254 bytes without splitting a double-byte character.
    std::string longName = "a";
    for (int i = 0; i < 127; ++i)
        longName += "検"; // 255 bytes
    // 1 + 127×2 = 255 bytes exceeds 254; keeping byte 254 would split the last 検, so that whole
    // character goes and 253 bytes remain.
    const TNameValueList cut = BuildHeaderPairs(details, all, "", longName);
    EXPECT_EQ(cp932ByteLength(cut.back().second), 253u);
}

TEST(OutPutInfoTest, OptionsDefaultToTickedAndRoundTrip) {
    TMemoryRegistry store(TOutputInfoOptions::SectionName);
    TOutputInfoOptions options;
    // Loading from an empty store leaves every box ticked.
    options.Load(store);
    EXPECT_TRUE(options.LineName && options.ConstTerm && options.InspectDate && options.Inspector);

    options.ConstTerm = false;
    // After Save and Load only ConstTerm is false; the other boxes keep their ticked values.
    options.Save(store);
    TOutputInfoOptions back;
    back.Load(store);
    EXPECT_FALSE(back.ConstTerm);
    EXPECT_TRUE(back.LineName && back.InspectDate && back.Inspector);
    // ShortDateText pads month and day to two digits.
    EXPECT_EQ(ShortDateText(std::chrono::year{2024} / 5 / 7), "2024/05/07");
}

} // namespace
