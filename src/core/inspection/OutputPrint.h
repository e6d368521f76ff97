#pragma once
// The printed history report as data: pages of positioned texts and lines. The front end only paints a
// layout on the printer, so the report can be checked without one.
//
// Positions are grid units from the top-left corner of the printable area: x across in tenths of an inch,
// y down in sixths of an inch. A text row is one unit high.

#include "inspection/OutPutInfo.h"
#include "model/EntityTree.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

struct TPrintText {
    enum class TAlign { Left, Center, Right };

    std::string Text;
    double X = 0;     // left edge of the box; for a text placed at a point, the point
    double Width = 0; // width of the box; 0 for a text placed at a point (centred on X)
    double Row = 0;   // top of the text's row; the text stands on the row's lower line (Row + 1)
    TAlign Align = TAlign::Left;
    bool Condense = false; // condensed horizontally to the box width when it is wider than the box
};

struct TPrintLine {
    double X1 = 0;
    double Y1 = 0;
    double X2 = 0;
    double Y2 = 0;
    int PenWidth = 1; // in printer dots
};

struct TPrintPage {
    int Number = 0;                // from 1; printed as "-%d-"
    std::size_t FirstEntry = 0;    // index of the page's first history entry
    std::size_t EntryCount = 0;    // history entries on the page
    std::vector<TPrintText> Texts; // in painting order
    std::vector<TPrintLine> Lines; // thin lines first, so the wide ones are painted over them
};

struct TPrintLayout {
    std::string FontName = "ＭＳ 明朝";
    int FontPoints = 10;
    bool Landscape = true; // A4
    double UnitsPerInchX = 10;
    double UnitsPerInchY = 6;
    std::vector<TPrintPage> Pages;
};

class TOutputPrint {
public:
    // The bottom of the lowest history row on any page, in y units.
    static constexpr double RowLimit = 44;
    // Comments longer than this (in Shift_JIS bytes, after the width estimate) are cut.
    static constexpr std::size_t CommentKeepBytes = 120;

    // One report: page 1 carries the standards block and, with header pairs, the details block; every page
    // carries the history rows that fit and its page number.
    static TPrintLayout Layout(const TNameValueList& standards, const TNameValueList& headerPairs,
                               const std::vector<TCustomEntity*>& entries);

    // The comment as printed: whole when its estimated width fits the comment column, otherwise its first
    // 120 Shift_JIS bytes (119 when a double-byte character would be split) followed by "...". A comment of
    // 128 bytes is printed whole, one of 129 is cut.
    static std::string ShortenComment(std::string_view comment);
};

} // namespace veritan
