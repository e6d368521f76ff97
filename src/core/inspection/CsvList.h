#pragma once
// The history CSV as rows of fields. On disc it is Shift_JIS with CR LF and no byte-order mark;
// inside the core every field is UTF-8, so the bytes of a double-byte character can never be taken
// for a quote or a comma (they are decoded before the line is split).

#include "base/Errors.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

using TCsvRow = std::vector<std::string>;

// A text of the CSV that has no Shift_JIS form, or a file that is not Shift_JIS (nor UTF-8 with BOM).
class ECsvTextError : public VeritanError {
public:
    using VeritanError::VeritanError;
};

class TCsvList {
public:
    std::vector<TCsvRow> Rows;

    std::size_t Count() const { return Rows.size(); }
    const TCsvRow& operator[](std::size_t i) const { return Rows[i]; }

    // Appends a row; an empty row is written as a blank line.
    void Add(TCsvRow row) { Rows.push_back(std::move(row)); }
    void Clear() { Rows.clear(); }

    // A field as written: with a double quote, every quote doubled and the field enclosed in quotes;
    // with a comma or a line break, enclosed in quotes; anything else (the empty field too) unchanged.
    static std::string EncodeField(std::string_view field);
    // The fields encoded and joined by commas.
    static std::string EncodeRow(const TCsvRow& row);

    // Splits text (UTF-8) into rows. A field that begins with a quote runs to its closing quote ("" inside
    // stands for one quote; text after the closing quote up to the next comma is kept); a quoted field
    // still open at the end of a line goes on over the line break, unless no closing quote follows at all:
    // then it ends at its line, so the later rows are kept. Any other field runs to the next
    // comma; a line that ends with a comma has a last, empty field; a blank line is a row without fields.
    // Lines end with CR LF, LF or CR.
    static std::vector<TCsvRow> ParseText(std::string_view text);

    // The whole list as Shift_JIS text, every row followed by CR LF. Throws ECsvTextError naming the
    // first character without a Shift_JIS form.
    std::string ToCp932() const;

    // Replaces the rows by the file's. The file is Shift_JIS, or UTF-8 when it starts with a BOM.
    // Throws EFileNotFound when it is missing, VeritanError when it cannot be read and ECsvTextError when
    // it is not text of either kind.
    void LoadFromFile(const std::filesystem::path& path);

    // Writes the rows (ToCp932) to a temporary file beside path and renames it over path, so a failure
    // leaves an existing file as it was. Throws ECsvTextError or VeritanError on failure.
    void SaveToFile(const std::filesystem::path& path) const;
};

} // namespace veritan
