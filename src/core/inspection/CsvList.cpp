#include "inspection/CsvList.h"

#include "base/FileUtil.h"
#include "base/Text.h"

#include <algorithm>

namespace veritan {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

std::string TCsvList::EncodeField(std::string_view field) {
    const bool hasQuote = field.find('"') != std::string_view::npos;
    // A line break is quoted too, so that the field comes back in one piece.
    if (!hasQuote && field.find_first_of(",\r\n") == std::string_view::npos)
        return std::string(field);
    std::string out;
    out.reserve(field.size() + 4);
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string TCsvList::EncodeRow(const TCsvRow& row) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            line += ',';
        line += EncodeField(row[i]);
    }
    return line;
}

std::vector<TCsvRow> TCsvList::ParseText(std::string_view text, const TCsvShape& shape) {
    std::vector<TCsvRow> rows;
    ParseRows(text, shape, [&rows](TCsvRow& row) { rows.push_back(std::move(row)); });
    return rows;
}

void TCsvList::ParseRows(std::string_view text, const TCsvShape& shape, const std::function<void(TCsvRow&)>& onRow) {
    const std::size_t n = text.size();
    const std::size_t lastQuote = text.rfind('"');

    // The quoted field that starts after the quote at `start` (the row has fieldIndex fields before it):
    // its value and the position after its closing quote, or false when it must end at its line.
    auto readQuoted = [&](std::size_t start, std::size_t fieldIndex, std::string& value, std::size_t& end) {
        if (lastQuote == std::string_view::npos || start > lastQuote)
            return false;
        bool crossed = false;
        std::size_t p = start;
        while (p < n) {
            const char c = text[p];
            if (c == '"') {
                if (p + 1 < n && text[p + 1] == '"') {
                    value += '"';
                    p += 2;
                    continue;
                }
                const std::size_t after = p + 1;
                if (crossed) {
                    // Over a line break the close must end the field, and the row must keep its shape.
                    // Commas are counted as they stand (a later quoted comma too), which errs toward
                    // ending the field at its line.
                    if (after < n && text[after] != ',' && !isLineBreak(text[after]))
                        return false;
                    if (shape.MaxFields > 0) {
                        std::size_t fields = fieldIndex + 1;
                        for (std::size_t q = after; q < n && !isLineBreak(text[q]); ++q)
                            fields += text[q] == ',' ? 1 : 0;
                        if (fields > shape.MaxFields)
                            return false;
                    }
                }
                end = after;
                return true;
            }
            if (isLineBreak(c)) {
                const std::size_t next = p + ((c == '\r' && p + 1 < n && text[p + 1] == '\n') ? 2 : 1);
                if (shape.StartsRow) {
                    std::size_t lineEnd = next;
                    while (lineEnd < n && !isLineBreak(text[lineEnd]))
                        ++lineEnd;
                    if (shape.StartsRow(text.substr(next, lineEnd - next)))
                        return false;
                }
                value.append(text.substr(p, next - p));
                p = next;
                crossed = true;
                continue;
            }
            value += c;
            ++p;
        }
        return false;
    };

    std::size_t pos = 0;
    while (pos < n) {
        TCsvRow row;
        if (!isLineBreak(text[pos])) {
            while (true) {
                std::string field;
                if (pos < n && text[pos] == '"') {
                    // A doubled quote is one quote; a single one closes the field. Reading pairs (not
                    // "the first quote before a comma") keeps a quoted "" followed by a comma intact.
                    std::size_t end = 0;
                    if (readQuoted(pos + 1, row.size(), field, end)) {
                        pos = end;
                    } else {
                        // A quote never closed (a hand-edited file) would swallow later rows: the field
                        // ends at its line instead, and the rows after it are read as they stand.
                        field.clear();
                        ++pos;
                    }
                }
                while (pos < n && text[pos] != ',' && !isLineBreak(text[pos]))
                    field += text[pos++];
                row.push_back(std::move(field));
                if (pos < n && text[pos] == ',') {
                    ++pos; // a comma always opens one more field, empty at the end of a line
                    continue;
                }
                break;
            }
        }
        onRow(row);
        if (pos < n && text[pos] == '\r') {
            ++pos;
            if (pos < n && text[pos] == '\n')
                ++pos;
        } else if (pos < n && text[pos] == '\n') {
            ++pos;
        }
    }
}

namespace {

bool formulaStart(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// The field begins (after any apostrophes) with a character that makes a spreadsheet compute it.
bool looksLikeFormula(std::string_view field) {
    const std::size_t first = field.find_first_not_of('\'');
    return first != std::string_view::npos && formulaStart(field[first]);
}

constexpr std::string_view AmpersandReference = "&#x26;";

} // namespace

std::string TCsvList::ProtectField(std::string_view field) {
    std::string out;
    out.reserve(field.size() + 1);
    if (!field.empty() && (formulaStart(field[0]) || (field[0] == '\'' && looksLikeFormula(field))))
        out += '\'';
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '&' && i + 1 < field.size() && field[i + 1] == '#')
            out += AmpersandReference;
        else
            out += field[i];
    }
    return out;
}

std::string TCsvList::RestoreField(std::string_view field) {
    if (!field.empty() && field[0] == '\'' && looksLikeFormula(field))
        field.remove_prefix(1);
    if (field.find("&#") == std::string_view::npos)
        return std::string(field);
    // Each piece between written ampersands is read for references on its own.
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = field.find(AmpersandReference, start);
        const std::string_view piece = field.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        out += piece.find("&#") == std::string_view::npos ? std::string(piece) : readUnencodableReferences(piece);
        if (at == std::string_view::npos)
            return out;
        out += '&';
        start = at + AmpersandReference.size();
    }
}

std::string TCsvList::ToCp932() const {
    std::string utf8;
    for (const TCsvRow& row : Rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                utf8 += ',';
            utf8 += EncodeField(ProtectField(row[i]));
        }
        utf8 += "\r\n";
    }
    return utf8ToCp932Lossless(utf8);
}

std::string TCsvList::DecodeLeniently(std::string_view cp932, bool* replaced) {
    std::string out;
    std::size_t bad = 0;
    if (replaced)
        *replaced = false;
    if (tryCp932ToUtf8(cp932, out, &bad))
        return out;
    if (replaced)
        *replaced = true;
    // The valid part at once, then character by character: a file full of bad bytes stays linear.
    std::size_t dummy = 0;
    std::string piece;
    tryCp932ToUtf8(cp932.substr(0, bad), out, &dummy);
    std::size_t i = bad;
    auto isLead = [](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    auto isTrail = [](unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); };
    while (i < cp932.size()) {
        const auto b = static_cast<unsigned char>(cp932[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t len = isLead(b) && i + 1 < cp932.size() ? 2 : 1;
        if (tryCp932ToUtf8(cp932.substr(i, len), piece, &dummy)) {
            out += piece;
            i += len;
            continue;
        }
        out += "\xEF\xBF\xBD";
        // A pair goes as one character; a lead byte before a comma, quote or line break goes alone, so
        // the row keeps its fields.
        i += (len == 2 && isTrail(static_cast<unsigned char>(cp932[i + 1]))) ? 2 : 1;
    }
    return out;
}

std::string TCsvList::ReadFileText(const std::filesystem::path& path) {
    std::string bytes = readFile(path);
    if (std::string_view(bytes).starts_with(Utf8Bom))
        return bytes.substr(Utf8Bom.size());
    // Spreadsheets and editors save UTF-8 without a BOM too. Shift_JIS text with any Japanese in it is
    // never well-formed UTF-8 (its lead bytes 0x81-0x9F cannot start a UTF-8 character), so text that is
    // well-formed UTF-8 and not plain ASCII is taken as UTF-8.
    if (firstInvalidUtf8(bytes) == std::string::npos &&
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return bytes;
    return DecodeLeniently(bytes);
}

void TCsvList::LoadFromFile(const std::filesystem::path& path, const TCsvShape& shape) {
    Rows = ParseText(ReadFileText(path), shape);
}

void TCsvList::SaveToFile(const std::filesystem::path& path) const {
    const std::string bytes = ToCp932();
    if (!writeFileAtomically(path, bytes))
        throw VeritanError(pathToUtf8(path) + ": 書き込めませんでした。");
}

} // namespace veritan
