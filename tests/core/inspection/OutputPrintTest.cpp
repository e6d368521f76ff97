/*
 * Tests the print output of the inspection history: cutting comments to the column width, and
 * laying out pages of positioned texts and lines in grid units. `TOutputPrint::Layout` takes two
 * name/value blocks and a list of entities. It returns pages whose texts carry position, width,
 * row and alignment, and whose lines carry coordinates and pen width. The fixture builds inspected
 * files, each in its own document under PHOTO\PIC. Every layout case clears the tree before
 * building again.
 */
#include "inspection/OutputPrint.h"

#include "base/Text.h"
#include "model/TreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace veritan;
using namespace veritan::test;

namespace {

// Concatenates n copies of s. By the case names, each copy of the double-byte character counts as
// two bytes, so 64 copies make 128 bytes.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Up to 128 bytes print whole. Anything longer is cut to 120 bytes plus "...", or to 119 bytes
// when byte 120 would begin a double-byte character. For example, "a" plus 64 characters is 129
// bytes, and 1 + 59×2 = 119, because the 60th character would start at byte 120. With 65
// characters (130 bytes), exactly 60 characters fill 120 bytes.
TEST(OutputPrintTest, CommentIsCutAtTheColumnWidth) {
    struct Case {
        const char* what;
        std::string comment;
        std::string printed;
    };
    const Case cases[] = {
        {"128 bytes printed whole", repeat("錆", 64), repeat("錆", 64)},
        {"129 bytes cut to 120", repeat("a", 129), repeat("a", 120) + "..."},
        {"120th byte begins a double-byte character: 119", "a" + repeat("錆", 64),
         "a" + repeat("錆", 59) + "..."},
        {"130 double-byte bytes", repeat("錆", 65), repeat("錆", 60) + "..."},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOutputPrint::ShortenComment(c.comment), c.printed);
    }
}

class OutputPrintLayoutTest : public ::testing::Test {
protected:
    // n files under PHOTO\PIC, each inspected; file i carries comment "c<i>".
    std::vector<TCustomEntity*> entries(int n) {
        // A new PHOTO folder is added to root on every call. That is why each layout case clears
        // root first.
        auto& pic = addFolder(addFolder(root, "PHOTO"), "PIC");
        std::vector<TCustomEntity*> out;
        for (int i = 0; i < n; ++i) {
            TEdlFile& file = addFile(add<TEdlDocument>(pic, std::to_string(i + 1)),
                                     "P" + std::to_string(i + 1) + ".JPG", isInspected);
            file.SetComment("c" + std::to_string(i + 1));
            out.push_back(&file);
        }
        return out;
    }

    // Makes n entries named prefix plus a 0-based index, each with the value "v".
    static TNameValueList list(int n, const std::string& prefix) {
        TNameValueList out;
        for (int i = 0; i < n; ++i)
            out.emplace_back(prefix + std::to_string(i), "v");
        return out;
    }

    // Returns the first text that matches exactly, or null when none does.
    static const TPrintText* findText(const TPrintPage& page, const std::string& text) {
        for (const TPrintText& t : page.Texts)
            if (t.Text == text)
                return &t;
        return nullptr;
    }

    TConstructionFolder root;
};

// A block of n rows spans y 2 to 2+n, and the header sits two units below the taller block. For
// example, 6 pairs put the header at 10, so entries fill rows 11 to 43: 33 of them. Three
// standards put it at 7, giving 36 entries. Later pages have the header at 2, giving 41 entries.
TEST_F(OutputPrintLayoutTest, PagesTakeTheRowsThatFit) {
    struct Case {
        const char* what;
        int standards;
        int pairs;
        int entries;
        std::vector<std::size_t> perPage;
        double firstHeaderRow;
    };
    const Case cases[] = {
        // Page 1: header row 2 units below the taller block (rows from y 2), entries while the row ends
        // above y 44; later pages start at y 2 and take 41 entries.
        {"fits on page 1", 2, 6, 3, {3}, 10},       {"three pages", 2, 6, 33 + 41 + 1, {33, 41, 1}, 10},
        {"page 1 exactly full", 3, 2, 36, {36}, 7}, {"one more spills over", 3, 2, 37, {36, 1}, 7},
        {"no blocks", 0, 0, 42, {41, 1}, 2},        {"empty history", 1, 0, 0, {0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root.Children.Clear();
        const TPrintLayout layout =
            TOutputPrint::Layout(list(c.standards, "s"), list(c.pairs, "p"), entries(c.entries));
        // ASSERT stops the case before `perPage[p]` could index past the expected list.
        ASSERT_EQ(layout.Pages.size(), c.perPage.size());
        std::size_t first = 0;
        for (std::size_t p = 0; p < layout.Pages.size(); ++p) {
            const TPrintPage& page = layout.Pages[p];
            SCOPED_TRACE(page.Number);
            EXPECT_EQ(page.Number, static_cast<int>(p) + 1);
            // FirstEntry continues from the previous page's count, so the pages split the list
            // without gaps or overlap.
            EXPECT_EQ(page.FirstEntry, first);
            EXPECT_EQ(page.EntryCount, c.perPage[p]);
            // The page number is printed at X 56 with width 0. It is therefore skipped in the grid
            // check below.
            const TPrintText* number = findText(page, "-" + std::to_string(p + 1) + "-");
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->X, 56);
            EXPECT_EQ(number->Width, 0);
            const TPrintText* header = findText(page, "NO.");
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->Row, p == 0 ? c.firstHeaderRow : 2);
            // An empty history still gets one page with a header and no entry rows.
            if (page.EntryCount > 0) {
                // Entry numbers count over the whole report.
                const TPrintText* firstNo = findText(page, std::to_string(first + 1));
                ASSERT_NE(firstNo, nullptr);
                EXPECT_EQ(firstNo->Row, header->Row + 1);
            }
            // Every text stays inside the page's grid; every row ends by y 44.
            for (const TPrintText& t : page.Texts) {
                if (&t == number)
                    continue;
                EXPECT_LE(t.Row + 1, TOutputPrint::RowLimit) << t.Text;
                EXPECT_GE(t.X, 2) << t.Text;
                EXPECT_LE(t.X + t.Width, 109) << t.Text;
            }
            first += page.EntryCount;
        }
    }
}

// The lookup uses text, row and X together because "2" appears twice on row 9, once as the entry
// number and once as the document name. Texts sit half a unit right of their column lines: for
// example, the comment at 71.5 lies beside the line at 71. Every text is condensed. The second
// entry is a finding whose 129-byte comment prints cut.
TEST_F(OutputPrintLayoutTest, BlocksRowsAndLines) {
    const TNameValueList standards{{"名称", "改定履歴"}, {"土木工事", "平成28年3月"}};
    const TNameValueList pairs{{"工事番号", "R05"}, {"工事名称", "護岸"}, {"工期", "x"}};
    std::vector<TCustomEntity*> list = entries(2);
    list[1]->SetInspectState(isFinding);
    list[1]->SetComment(repeat("a", 129));
    // Three pairs make the taller block, so the header is at row 7 and the two entries take rows 8
    // and 9.
    const TPrintLayout layout = TOutputPrint::Layout(standards, pairs, list);
    ASSERT_EQ(layout.Pages.size(), 1u);
    const TPrintPage& page = layout.Pages[0];
    EXPECT_EQ(layout.FontName, "ＭＳ 明朝");
    EXPECT_EQ(layout.FontPoints, 10);

    struct Expect {
        std::string text;
        double x, width, row;
        TPrintText::TAlign align;
    };
    using A = TPrintText::TAlign;
    const Expect expected[] = {
        {"土木工事", 2.5, 25, 3, A::Center},
        {"平成28年3月", 28.5, 13, 3, A::Center},
        {"工期", 46.5, 17, 4, A::Center},
        {"x", 64.5, 43, 4, A::Left},
        {"検査状態", 6.5, 6, 7, A::Center},
        {"コメント", 71.5, 37, 7, A::Center},
        {"2", 2.5, 3, 9, A::Right},
        {"指摘あり", 6.5, 6, 9, A::Right},
        {"P2.JPG", 13.5, 11, 9, A::Right},
        {"2", 25.5, 18, 9, A::Right},
        {"PHOTO\\PIC", 44.5, 26, 9, A::Right},
        {repeat("a", 120) + "...", 71.5, 37, 9, A::Left},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.text);
        auto it = std::find_if(page.Texts.begin(), page.Texts.end(), [&](const TPrintText& t) {
            return t.Text == e.text && t.Row == e.row && t.X == e.x;
        });
        ASSERT_NE(it, page.Texts.end());
        EXPECT_EQ(it->X, e.x);
        EXPECT_EQ(it->Width, e.width);
        EXPECT_EQ(it->Align, e.align);
        EXPECT_TRUE(it->Condense);
    }

    // Matches a line only when all four coordinates and the pen width are exactly equal.
    auto hasLine = [&](double x1, double y1, double x2, double y2, int pen) {
        return std::any_of(page.Lines.begin(), page.Lines.end(), [&](const TPrintLine& l) {
            return l.X1 == x1 && l.Y1 == y1 && l.X2 == x2 && l.Y2 == y2 && l.PenWidth == pen;
        });
    };
    EXPECT_TRUE(hasLine(2, 2, 42, 2, 2));    // standards frame
    EXPECT_TRUE(hasLine(28, 2, 28, 4, 2));   // its split
    EXPECT_TRUE(hasLine(2, 3, 42, 3, 1));    // between its rows
    EXPECT_TRUE(hasLine(64, 2, 64, 5, 2));   // details split
    EXPECT_TRUE(hasLine(2, 8, 109, 8, 2));   // under the history header
    EXPECT_TRUE(hasLine(2, 9, 109, 9, 1));   // closing the first entry
    EXPECT_TRUE(hasLine(71, 7, 71, 10, 2));  // a column line
    EXPECT_TRUE(hasLine(2, 10, 109, 10, 2)); // the table's bottom
    // Thin lines come first so the wide ones are painted over them.
    auto firstWide =
        std::find_if(page.Lines.begin(), page.Lines.end(), [](auto& l) { return l.PenWidth == 2; });
    // If the page had no wide line, `firstWide` would be the end and the check would pass without
    // proving anything. `hasLine` above already requires wide lines to exist.
    EXPECT_TRUE(std::all_of(firstWide, page.Lines.end(), [](auto& l) { return l.PenWidth == 2; }));
}

} // namespace
