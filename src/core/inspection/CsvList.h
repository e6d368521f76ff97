#pragma once
// The history CSV as rows of fields. On disc it is Shift_JIS with CR LF and no byte-order mark;
// inside the core every field is UTF-8, so the bytes of a double-byte character can never be taken
// for a quote or a comma (they are decoded before the line is split).

#include "base/Errors.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

using TCsvRow = std::vector<std::string>;

// What a reader knows of the rows of a file, so that a quote that is never closed (a hand-edited file)
// costs at most its own row: a quoted field goes on over a line break only when the row it would make
// still fits this shape.
struct TCsvShape {
    // The most fields a row has; 0 for no limit.
    std::size_t MaxFields = 0;
    // True for a line that begins a row of its own (e.g. a state text followed by a comma); such a line is
    // never taken into an open field of the row before it.
    std::function<bool(std::string_view line)> StartsRow;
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
    // stands for one quote; text after the closing quote up to the next comma is kept). A quoted field
    // still open at the end of a line goes on over the line break only when its closing quote is followed
    // by a comma or the end of a line, no line it crosses begins a row of its own and the row keeps to the
    // shape's number of fields; otherwise it ends at its line (the quote read as text), so the later rows
    // are kept. Any other field runs to the next comma; a line that ends with a comma has a last, empty
    // field; a blank line is a row without fields. Lines end with CR LF, LF or CR.
    static std::vector<TCsvRow> ParseText(std::string_view text, const TCsvShape& shape = {});
    // As ParseText, handing each row on as it is read instead of keeping them (a large file is never
    // held as rows).
    static void ParseRows(std::string_view text, const TCsvShape& shape, const std::function<void(TCsvRow&)>& onRow);

    // A field's text as the file holds it, and back (lossless both ways):
    // - a field that a spreadsheet would take for a formula (beginning with "=", "+", "-", "@", a tab or
    //   a carriage return) gets an apostrophe before it, so it is shown as text; one that begins with
    //   apostrophes before such a character gets one more;
    // - a literal "&#" is written "&#x26;#", so that text which looks like a character reference is not
    //   taken for one when read back (references stand for characters Shift_JIS cannot hold).
    static std::string ProtectField(std::string_view field);
    static std::string RestoreField(std::string_view field);

    // The whole list as Shift_JIS text, every row followed by CR LF, every field protected
    // (ProtectField). Nothing is refused: characters that Shift_JIS cannot hold go out as
    // utf8ToCp932Lossless writes them.
    std::string ToCp932() const;

    // Shift_JIS bytes as text for the reader: a byte pair that is not Shift_JIS (or a lone lead byte)
    // becomes U+FFFD and the rest of the line is read as it stands. *replaced (when given) tells whether
    // that happened.
    static std::string DecodeLeniently(std::string_view cp932, bool* replaced = nullptr);

    // The file's text as UTF-8: UTF-8 when it starts with a BOM or is well-formed UTF-8 with non-ASCII
    // characters in it, otherwise Shift_JIS (decoded as DecodeLeniently does). Throws EFileNotFound when
    // it is missing and VeritanError when it cannot be read.
    static std::string ReadFileText(const std::filesystem::path& path);
    // Replaces the rows by the file's (fields as the file holds them). The file is read as
    // ReadFileText reads it. Throws EFileNotFound when it is missing and VeritanError when it cannot be
    // read.
    void LoadFromFile(const std::filesystem::path& path, const TCsvShape& shape = {});

    // Writes the rows (ToCp932) to a temporary file beside path and renames it over path, so a failure
    // leaves an existing file as it was. Throws VeritanError on failure.
    void SaveToFile(const std::filesystem::path& path) const;
};

} // namespace veritan
