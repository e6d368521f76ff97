#include "inspection/OutputPrint.h"

#include "base/Text.h"
#include "inspection/OutputCSV.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace veritan {

namespace {

using TAlign = TPrintText::TAlign;

constexpr int ThickPen = 2;
constexpr int ThinPen = 1;

// History table: x of the column lines, from the frame's left edge to its right edge.
constexpr std::array<double, 7> ColumnX{2, 6, 13, 25, 44, 71, 109};
constexpr std::array<std::string_view, 6> ColumnCaptions{"NO.",  "検査状態",   "ファイル名",
                                                         "名称", "フォルダ名", "コメント"};

// Standards block and details block: left edge, split, right edge.
constexpr double StdLeft = 2, StdSplit = 28, StdRight = 42;
constexpr double DetLeft = 46, DetSplit = 64, DetRight = 109;
constexpr double BlockTop = 2;

constexpr int CommentFontPoints = 10;
constexpr int CommentBoxWidth = 37;

void addBox(TPrintPage& page, std::string text, double x, double width, double row, TAlign align) {
    page.Texts.push_back({std::move(text), x, width, row, align, true});
}

// A table of rows from top: the frame, its split lines and the lines between rows, thin except the one
// under a header row.
void addTable(std::vector<TPrintLine>& thin, std::vector<TPrintLine>& thick, double left, double right,
              double top, std::size_t rows, const double* splits, std::size_t splitCount, bool headerRow) {
    const double bottom = top + static_cast<double>(rows);
    for (std::size_t i = 1; i < rows; ++i) {
        const double y = top + static_cast<double>(i);
        if (headerRow && i == 1)
            thick.push_back({left, y, right, y, ThickPen});
        else
            thin.push_back({left, y, right, y, ThinPen});
    }
    thick.push_back({left, top, right, top, ThickPen});
    thick.push_back({left, bottom, right, bottom, ThickPen});
    thick.push_back({left, top, left, bottom, ThickPen});
    thick.push_back({right, top, right, bottom, ThickPen});
    for (std::size_t i = 0; i < splitCount; ++i)
        thick.push_back({splits[i], top, splits[i], bottom, ThickPen});
}

// Round half to even of numerator / denominator (both positive).
std::uint64_t roundHalfEven(std::uint64_t numerator, std::uint64_t denominator) {
    const std::uint64_t q = numerator / denominator;
    const std::uint64_t r2 = 2 * (numerator % denominator);
    if (r2 > denominator || (r2 == denominator && q % 2 == 1))
        return q + 1;
    return q;
}

} // namespace

std::string TOutputPrint::ShortenComment(std::string_view comment) {
    // Estimated width of the text at 10 points in half-millimetre steps (L × 10 × 25.4 / 72 / 2, kept in
    // integers as L × 127 / 72), against the column of 37 tenths of an inch at six steps per unit.
    const std::uint64_t bytes = cp932ByteLength(comment);
    const std::uint64_t width = roundHalfEven(bytes * CommentFontPoints * 127, 72 * 10);
    if (width / 6 <= static_cast<std::uint64_t>(CommentBoxWidth))
        return std::string(comment);
    return cutToCp932Bytes(comment, CommentKeepBytes) + "...";
}

TPrintLayout TOutputPrint::Layout(const TNameValueList& standards, const TNameValueList& headerPairs,
                                  const std::vector<TCustomEntity*>& entries) {
    TPrintLayout layout;
    const std::size_t blockRows = std::max(standards.size(), headerPairs.size());
    std::size_t next = 0;
    do {
        TPrintPage page;
        page.Number = static_cast<int>(layout.Pages.size()) + 1;
        std::vector<TPrintLine> thin;
        std::vector<TPrintLine> thick;
        double headerTop = 2;

        if (page.Number == 1) {
            for (std::size_t i = 0; i < standards.size(); ++i) {
                const double row = BlockTop + static_cast<double>(i);
                addBox(page, standards[i].first, 2.5, 25, row, TAlign::Center);
                addBox(page, standards[i].second, 28.5, 13, row, TAlign::Center);
            }
            if (!standards.empty())
                addTable(thin, thick, StdLeft, StdRight, BlockTop, standards.size(), &StdSplit, 1, false);
            for (std::size_t i = 0; i < headerPairs.size(); ++i) {
                const double row = BlockTop + static_cast<double>(i);
                // Centred on x 55 (the middle of the label column), kept inside that column.
                addBox(page, headerPairs[i].first, 46.5, 17, row, TAlign::Center);
                addBox(page, headerPairs[i].second, 64.5, 43, row, TAlign::Left);
            }
            if (!headerPairs.empty())
                addTable(thin, thick, DetLeft, DetRight, BlockTop, headerPairs.size(), &DetSplit, 1, false);
            if (blockRows > 0)
                headerTop = BlockTop + static_cast<double>(blockRows) + 2;
        }

        // Captions centred on the middles of their columns.
        for (std::size_t c = 0; c < ColumnCaptions.size(); ++c)
            addBox(page, std::string(ColumnCaptions[c]), ColumnX[c] + 0.5, ColumnX[c + 1] - ColumnX[c] - 1,
                   headerTop, TAlign::Center);

        page.FirstEntry = next;
        double row = headerTop;
        while (next < entries.size() && row + 1 < RowLimit) {
            ++row;
            const THistoryRow entry = HistoryRowOf(*entries[next]);
            const std::array<std::string, 5> cells{std::to_string(next + 1), entry.StateText, entry.FileName,
                                                   entry.Name, entry.FolderPath};
            for (std::size_t c = 0; c < cells.size(); ++c)
                addBox(page, cells[c], ColumnX[c] + 0.5, ColumnX[c + 1] - ColumnX[c] - 1, row, TAlign::Right);
            addBox(page, ShortenComment(entry.Comment), 71.5, 37, row, TAlign::Left);
            ++next;
        }
        page.EntryCount = next - page.FirstEntry;

        const std::size_t tableRows = 1 + page.EntryCount;
        addTable(thin, thick, ColumnX.front(), ColumnX.back(), headerTop, tableRows, ColumnX.data() + 1,
                 ColumnX.size() - 2, true);

        page.Texts.push_back({"-" + std::to_string(page.Number) + "-", 56, 0, 46, TAlign::Center, false});
        page.Lines = std::move(thin);
        page.Lines.insert(page.Lines.end(), thick.begin(), thick.end());
        layout.Pages.push_back(std::move(page));
    } while (next < entries.size());
    return layout;
}

} // namespace veritan
