#include "inspection/CsvList.h"

#include "base/FileUtil.h"
#include "base/Text.h"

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

std::vector<TCsvRow> TCsvList::ParseText(std::string_view text) {
    std::vector<TCsvRow> rows;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        TCsvRow row;
        if (!isLineBreak(text[pos])) {
            while (true) {
                std::string field;
                if (pos < n && text[pos] == '"') {
                    // A doubled quote is one quote; a single one closes the field. Reading pairs (not
                    // "the first quote before a comma") keeps a quoted "" followed by a comma intact.
                    const std::size_t opened = ++pos;
                    bool closed = false;
                    while (pos < n) {
                        if (text[pos] == '"') {
                            if (pos + 1 < n && text[pos + 1] == '"') {
                                field += '"';
                                pos += 2;
                                continue;
                            }
                            ++pos;
                            closed = true;
                            break;
                        }
                        field += text[pos++];
                    }
                    // A quote never closed (a hand-edited file) would swallow every later row: the field
                    // ends at its line instead, and the rows after it are read as they stand.
                    if (!closed) {
                        field.clear();
                        pos = opened;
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
        rows.push_back(std::move(row));
        if (pos < n && text[pos] == '\r') {
            ++pos;
            if (pos < n && text[pos] == '\n')
                ++pos;
        } else if (pos < n && text[pos] == '\n') {
            ++pos;
        }
    }
    return rows;
}

std::string TCsvList::ToCp932() const {
    std::string utf8;
    for (const TCsvRow& row : Rows) {
        utf8 += EncodeRow(row);
        utf8 += "\r\n";
    }
    std::string out;
    std::size_t bad = 0;
    if (!tryUtf8ToCp932(utf8, out, &bad)) {
        // Name the character (up to the next character boundary) so the user can find it.
        std::size_t end = bad + 1;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            ++end;
        throw ECsvTextError("Shift_JIS で書けない文字があります: " + utf8.substr(bad, end - bad));
    }
    return out;
}

void TCsvList::LoadFromFile(const std::filesystem::path& path) {
    const std::string bytes = readFile(path);
    std::string text;
    if (std::string_view(bytes).starts_with(Utf8Bom)) {
        text = bytes.substr(Utf8Bom.size());
    } else {
        std::size_t bad = 0;
        if (!tryCp932ToUtf8(bytes, text, &bad))
            throw ECsvTextError(pathToUtf8(path) + ": Shift_JIS のテキストではありません (位置 " +
                                std::to_string(bad) + ")");
    }
    Rows = ParseText(text);
}

void TCsvList::SaveToFile(const std::filesystem::path& path) const {
    const std::string bytes = ToCp932();
    if (!writeFileAtomically(path, bytes))
        throw VeritanError(pathToUtf8(path) + ": 書き込めませんでした。");
}

} // namespace veritan
