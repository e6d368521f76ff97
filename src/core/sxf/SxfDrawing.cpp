#include "sxf/SxfDrawing.h"

#include "base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace veritan::sxf {

namespace {

// ---------------------------------------------------------------------------------------------
// Text

// CP932 to UTF-8 that never fails: a byte without meaning becomes U+FFFD and decoding goes on.
std::string lenientCp932(std::string_view bytes) {
    std::string out;
    std::string part;
    // Only a reservation; a single CP932 byte or byte pair can grow to three UTF-8 bytes, and the
    // string still grows as needed beyond this.
    out.reserve(bytes.size() + bytes.size() / 2);
    // Each pass either decodes the whole remainder and stops, or keeps the good prefix of bad
    // bytes, writes U+FFFD for the one failing byte and retries after it. For example, with five
    // bytes and bad = 2, bytes 0 and 1 are decoded, U+FFFD follows, three bytes are dropped and
    // the last two are tried again.
    while (!bytes.empty()) {
        size_t bad = 0;
        if (tryCp932ToUtf8(bytes, part, &bad)) {
            out += part;
            break;
        }
        if (bad > 0) {
            tryCp932ToUtf8(bytes.substr(0, bad), part, nullptr);
            out += part;
        }
        out += "\xEF\xBF\xBD";
        // The min keeps remove_prefix within the view when bad points at its last byte, so the
        // loop always makes progress and ends.
        bytes.remove_prefix(std::min(bad + 1, bytes.size()));
    }
    return out;
}

// Code points past U+10FFFF and lone surrogates become U+FFFD, so every call appends a well-formed
// sequence. For example, U+00E9 takes the two-byte branch: 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Returns -1 for any character that is not a hex digit, which hexAt treats as the end of the
// digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads `digits` hex digits at text[i]; nullopt when they are not all there.
std::optional<std::uint32_t> hexAt(std::string_view text, size_t i, size_t digits) {
    // Too few characters left counts as absent, so a truncated escape at the end of the text is
    // never read past its end.
    if (i + digits > text.size())
        return std::nullopt;
    std::uint32_t v = 0;
    for (size_t k = 0; k < digits; ++k) {
        int h = hexValue(text[i + k]);
        if (h < 0)
            return std::nullopt;
        v = (v << 4) | static_cast<std::uint32_t>(h);
    }
    return v;
}

// The escapes of exchange-file strings: \X2\hhhh…\X0\ (UTF-16), \X4\hhhhhhhh…\X0\, \X\hh (Latin-1),
// \S\c (Latin-1 upper half) and \\ for a backslash. Anything else stays as written.
std::string unescape(std::string_view text) {
    // Text without a backslash has no escapes and is returned as it is.
    if (text.find('\\') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        std::string_view rest = text.substr(i);
        if (rest.starts_with("\\\\")) {
            out += '\\';
            i += 2;
        } else if (rest.starts_with("\\X2\\") || rest.starts_with("\\X4\\")) {
            const size_t digits = rest[2] == '2' ? 4 : 8;
            size_t j = i + 4;
            std::uint32_t pendingHigh = 0;
            while (auto v = hexAt(text, j, digits)) {
                std::uint32_t cp = *v;
                // A high surrogate is held until the next unit. For example, D83D then DE00 gives
                // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                if (digits == 4 && cp >= 0xD800 && cp <= 0xDBFF) {
                    pendingHigh = cp;
                } else if (digits == 4 && cp >= 0xDC00 && cp <= 0xDFFF && pendingHigh) {
                    appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (cp - 0xDC00));
                    pendingHigh = 0;
                } else {
                    // A high surrogate not followed by a low one becomes U+FFFD; a lone low
                    // surrogate reaches appendUtf8, which also turns it into U+FFFD.
                    if (pendingHigh)
                        appendUtf8(out, 0xFFFD);
                    pendingHigh = 0;
                    appendUtf8(out, cp);
                }
                j += digits;
            }
            if (pendingHigh)
                appendUtf8(out, 0xFFFD);
            if (text.substr(j).starts_with("\\X0\\"))
                j += 4;
            i = j;
        } else if (rest.starts_with("\\X\\")) {
            // \X\hh gives U+00hh. When the two digits are missing, the backslash is kept literally
            // and the rest is read as plain text.
            if (auto v = hexAt(text, i + 3, 2)) {
                appendUtf8(out, *v);
                i += 5;
            } else {
                out += c;
                ++i;
            }
        } else if (rest.starts_with("\\S\\") && rest.size() > 3 &&
                   static_cast<unsigned char>(rest[3]) < 0x80) {
            // \S\c shifts a 7-bit character into the upper half of Latin-1, so \S\A (0x41) gives
            // U+00C1.
            appendUtf8(out, static_cast<unsigned char>(rest[3]) + 0x80u);
            i += 4;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Argument lists of header entities and feature records

struct Value {
    // Numbers, enumeration words and "$" arrive as Bare text with trailing spaces trimmed; nested
    // parentheses give a List.
    enum Kind : std::uint8_t { Bare, String, List } kind = Bare;
    std::string text;          // Bare and String (String already unescaped)
    std::vector<Value> items;  // List
};

// parseList starts the outer list at depth 0 and refuses depth 9, so lists nest at most nine
// levels deep.
constexpr int kMaxListDepth = 8;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A cursor over one argument text. m_items counts every value of every nesting level against
// maxItems, so one parser yields at most maxItems values in all, however they are nested.
class ArgParser {
public:
    ArgParser(std::string_view text, size_t maxItems) : m_text(text), m_maxItems(maxItems) {}

    // Parses "(a,b,...)" at the current position; false when malformed or too large.
    bool parseList(std::vector<Value>& out, int depth) {
        if (depth > kMaxListDepth)
            return false;
        skipSpace();
        if (!eat('('))
            return false;
        skipSpace();
        if (eat(')'))
            return true;
        while (true) {
            // The count is raised before the value is parsed, so a list value counts as one item
            // as well as its members.
            if (++m_items > m_maxItems)
                return false;
            Value v;
            if (!parseValue(v, depth))
                return false;
            out.push_back(std::move(v));
            skipSpace();
            if (eat(','))
                continue;
            if (eat(')'))
                return true;
            // Anything other than ',' or ')' after a value makes the whole list malformed.
            return false;
        }
    }

    // Counts characters from the start of the parser's own text; callers add it to the offset they
    // cut that text from.
    size_t position() const { return m_pos; }

private:
    bool parseValue(Value& v, int depth) {
        skipSpace();
        if (m_pos >= m_text.size())
            return false;
        if (m_text[m_pos] == '(') {
            v.kind = Value::List;
            return parseList(v.items, depth + 1);
        }
        // This form has no doubling rule: the value ends at the next backslash-apostrophe, and its
        // content is unescaped like other strings.
        if (m_text.substr(m_pos).starts_with("\\'")) {
            // A string inside a feature comment: \' … \'
            const size_t start = m_pos + 2;
            const size_t end = m_text.find("\\'", start);
            if (end == std::string_view::npos)
                return false;
            v.kind = Value::String;
            v.text = unescape(m_text.substr(start, end - start));
            m_pos = end + 2;
            return true;
        }
        if (m_text[m_pos] == '\'') {
            // A quoted value; '' stands for one apostrophe.
            std::string raw;
            size_t i = m_pos + 1;
            while (true) {
                if (i >= m_text.size())
                    return false;
                if (m_text[i] == '\'') {
                    if (i + 1 < m_text.size() && m_text[i + 1] == '\'') {
                        raw += '\'';
                        i += 2;
                        continue;
                    }
                    break;
                }
                raw += m_text[i++];
            }
            v.kind = Value::String;
            v.text = unescape(raw);
            // Moves past the closing apostrophe; i stopped on it.
            m_pos = i + 1;
            return true;
        }
        // A bare value runs to the next ',', ')' or '('. Leading spaces were skipped by skipSpace
        // and trailing ones are trimmed below, so "  1.5 )" gives "1.5".
        const size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != ')' &&
               m_text[m_pos] != '(')
            ++m_pos;
        std::string_view bare = m_text.substr(start, m_pos - start);
        while (!bare.empty() && isSpace(bare.back()))
            bare.remove_suffix(1);
        v.kind = Value::Bare;
        v.text = std::string(bare);
        return true;
    }

    void skipSpace() {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }
    bool eat(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    size_t m_items = 0;
    size_t m_maxItems;
};

// The whole trimmed text must be one finite number. One leading '+' is dropped first because
// from_chars does not accept it. " +2.5 " gives 2.5, while "2.5e", "inf" or "" give nullopt.
std::optional<double> toNumber(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A number list written either as a list value or as a quoted "(1.0,2.0,…)".
bool toNumbers(const Value& v, std::vector<double>& out, size_t maxItems) {
    // out is cleared first, so after a false return it may hold only the numbers read before the
    // failure.
    out.clear();
    // List form: every member must be a plain number, and more than maxItems members fails before
    // any is read.
    if (v.kind == Value::List) {
        if (v.items.size() > maxItems)
            return false;
        for (const Value& item : v.items) {
            auto n = toNumber(item.text);
            if (!n || item.kind == Value::List)
                return false;
            out.push_back(*n);
        }
        return true;
    }
    std::string_view s = v.text;
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    // Quoted form: the text must be wrapped in parentheses. "()" or "( )" gives an empty list and
    // succeeds.
    if (s.size() < 2 || s.front() != '(' || s.back() != ')')
        return false;
    s = s.substr(1, s.size() - 2);
    if (s.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return true;
    // The text is split on commas, and any empty or non-numeric piece fails. "(1.0, 2.5)" gives
    // [1.0, 2.5], while "(1,,2)" fails, as does an item beyond maxItems.
    while (true) {
        const size_t comma = s.find(',');
        auto n = toNumber(s.substr(0, comma));
        if (!n || out.size() >= maxItems)
            return false;
        out.push_back(*n);
        if (comma == std::string_view::npos)
            return true;
        s.remove_prefix(comma + 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Tables

struct NamedColour {
    const char* name;
    Rgb rgb;
};

// Predefined colour codes 1 to 16 index this table at code - 1.
constexpr NamedColour kColours[16] = {
    {"black", {0, 0, 0}},          {"red", {255, 0, 0}},         {"green", {0, 255, 0}},
    {"blue", {0, 0, 255}},         {"yellow", {255, 255, 0}},    {"magenta", {255, 0, 255}},
    {"cyan", {0, 255, 255}},       {"white", {255, 255, 255}},   {"deeppink", {192, 0, 128}},
    {"brown", {192, 128, 64}},     {"orange", {255, 128, 0}},    {"lightgreen", {128, 192, 128}},
    {"lightblue", {0, 128, 255}},  {"lavender", {128, 64, 255}}, {"lightgray", {192, 192, 192}},
    {"darkgray", {128, 128, 128}},
};

// The predefined widths of codes 1 to 9, at code - 1; index 2 is also the fallback for unknown
// codes.
constexpr double kWidths[9] = {0.13, 0.18, 0.25, 0.35, 0.5, 0.7, 1.0, 1.4, 2.0};

// Codes 1 to 15 are the predefined line types; files number their own from 16 on.
constexpr int kPredefinedLineTypes = 15;
// User colours take codes from 17 and user widths from 10, in the order their records appear.
constexpr int kFirstUserColour = 17;
constexpr int kFirstUserWidth = 10;

// Entry code - 1 is the line type of code 1 to 15. The empty pattern is the continuous line, as
// for user types whose pitches are all zero.
std::vector<LineType> predefinedLineTypes() {
    constexpr double d = 0.3; // a dot
    return {
        {"continuous", {}},
        {"dashed", {3, 1}},
        {"dashed spaced", {3, 3}},
        {"long dashed dotted", {12, 1, d, 1}},
        {"long dashed double-dotted", {12, 1, d, 1, d, 1}},
        {"long dashed triplicate-dotted", {12, 1, d, 1, d, 1, d, 1}},
        {"dotted", {d, 1}},
        {"chain", {12, 1, 3, 1}},
        {"chain double dash", {12, 1, 3, 1, 3, 1}},
        {"dashed dotted", {3, 1, d, 1}},
        {"double-dashed dotted", {3, 1, 3, 1, d, 1}},
        {"dashed double-dotted", {3, 1, d, 1, d, 1}},
        {"double-dashed double-dotted", {3, 1, 3, 1, d, 1, d, 1}},
        {"dashed triplicate-dotted", {3, 1, d, 1, d, 1, d, 1}},
        {"double-dashed triplicate-dotted", {3, 1, 3, 1, d, 1, d, 1, d, 1}},
    };
}

// Sheet sizes by code: 0 A0 … 4 A4, landscape measures; 9 is a free size.
bool sheetSize(int code, double& w, double& h) {
    // Landscape width and height for codes 0 to 4; the reader swaps them for portrait sheets.
    static constexpr double sizes[5][2] = {{1189, 841}, {841, 594}, {594, 420}, {420, 297}, {297, 210}};
    if (code < 0 || code > 4)
        return false;
    w = sizes[code][0];
    h = sizes[code][1];
    return true;
}

// ---------------------------------------------------------------------------------------------
// Header

std::string stringOf(const Value& v) {
    // A list where a single string is expected gives the empty string.
    return v.kind == Value::List ? std::string() : v.text;
}

// Collects the non-list members of a list, or the single value itself; a lone "$" or an empty
// value gives no entry.
std::vector<std::string> stringsOf(const Value& v) {
    std::vector<std::string> out;
    if (v.kind == Value::List) {
        for (const Value& item : v.items)
            if (item.kind != Value::List)
                out.push_back(item.text);
    } else if (!v.text.empty() && v.text != "$") {
        out.push_back(v.text);
    }
    return out;
}

// Finds the next "NAME(args);" entity of the header at or after pos, skipping /* comments */.
// Returns false at ENDSEC or the end of the text.
bool nextHeaderEntity(std::string_view text, size_t& pos, std::string& name, std::vector<Value>& args) {
    while (pos < text.size()) {
        if (isSpace(text[pos])) {
            ++pos;
            continue;
        }
        if (text.substr(pos).starts_with("/*")) {
            const size_t end = text.find("*/", pos + 2);
            pos = end == std::string_view::npos ? text.size() : end + 2;
            continue;
        }
        size_t start = pos;
        // Entity names are runs of letters, digits and '_'. An empty run, as at stray punctuation,
        // ends the scan like ENDSEC does.
        while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
            ++pos;
        name.assign(text.substr(start, pos - start));
        if (name.empty() || name == "ENDSEC")
            return false;
        ArgParser parser(text.substr(pos), 10'000);
        args.clear();
        const bool ok = parser.parseList(args, 0);
        // The parser worked on a substring, so its position is added to pos, and the scan then
        // moves past the next ';'.
        pos += parser.position();
        const size_t semi = text.find(';', pos);
        pos = semi == std::string_view::npos ? text.size() : semi + 1;
        if (ok)
            return true;
        // An entity whose arguments do not parse is still reported, with no arguments, so the
        // caller ignores its fields and scanning goes on after the ';'.
        args.clear();
        return true;
    }
    return false;
}

// Reads the HEADER section of UTF-8 text; false when there is none.
bool parseHeader(std::string_view text, FileHeader& header) {
    size_t pos = text.find("HEADER;");
    if (pos == std::string_view::npos)
        return false;
    // Moves past the seven characters of "HEADER;".
    pos += 7;
    // The header never holds the data: a file without ENDSEC is read up to DATA at most.
    const size_t data = text.find("DATA;", pos);
    // The section is cut before DATA but still starts at 0, so pos keeps its meaning as an offset
    // into it.
    std::string_view section = text.substr(0, data == std::string_view::npos ? text.size() : data);
    header.present = true;
    std::string name;
    std::vector<Value> args;
    // Entities other than the three below are passed over.
    while (nextHeaderEntity(section, pos, name, args)) {
        if (name == "FILE_DESCRIPTION") {
            if (args.size() >= 1)
                header.description = stringsOf(args[0]);
            if (args.size() >= 2)
                header.implementationLevel = stringOf(args[1]);
        } else if (name == "FILE_NAME") {
            // FILE_NAME fields in order: name, time stamp, authors, organisations, preprocessor,
            // originating system, authorisation. Fields the entity lacks keep their earlier
            // values.
            std::string* fields[] = {&header.fileName, &header.timeStamp};
            for (size_t i = 0; i < 2 && i < args.size(); ++i)
                *fields[i] = stringOf(args[i]);
            if (args.size() >= 3)
                header.authors = stringsOf(args[2]);
            if (args.size() >= 4)
                header.organisations = stringsOf(args[3]);
            std::string* rest[] = {&header.preprocessor, &header.originatingSystem, &header.authorisation};
            for (size_t i = 4; i < 7 && i < args.size(); ++i)
                *rest[i - 4] = stringOf(args[i]);
        } else if (name == "FILE_SCHEMA") {
            if (!args.empty())
                header.schemas = stringsOf(args[0]);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Feature records

class FeatureReader {
public:
    FeatureReader(Drawing& drawing, const Limits& limits) : d(drawing), m_limits(limits) {
        // The 15 predefined line types take indices 0 to 14, so user types appended later start at
        // 15.
        d.lineTypes = predefinedLineTypes();
    }

    void record(std::string_view name, std::vector<Value>& args, long id);
    void finish();

private:
    // Field access with defaults: every reader of a field says what a bad field gives.
    double num(const std::vector<Value>& a, size_t i, bool& ok) const {
        // A missing, list-valued or non-numeric field gives 0 and clears ok. ok is never set back
        // to true, so a chain of reads reports whether any one of them failed.
        if (i >= a.size() || a[i].kind == Value::List) {
            ok = false;
            return 0;
        }
        auto n = toNumber(a[i].text);
        if (!n) {
            ok = false;
            return 0;
        }
        return *n;
    }
    int code(const std::vector<Value>& a, size_t i, bool& ok) const {
        const double v = num(a, i, ok);
        // The ±1e9 bound keeps the rounded value within int; 2.6 rounds to 3.
        if (!ok || v < -1e9 || v > 1e9)
            return ok = false, 0;
        return static_cast<int>(std::lround(v));
    }
    std::string str(const std::vector<Value>& a, size_t i) const {
        // A missing or list-valued field gives the empty string without marking a failure.
        return i < a.size() && a[i].kind != Value::List ? a[i].text : std::string();
    }

    // Layer codes count from 1 in the order of layer_feature records; -1 marks an unknown layer.
    int layerIndex(int code) const { return code >= 1 && code <= int(d.layers.size()) ? code - 1 : -1; }
    Rgb colour(int code) const {
        if (code >= 1 && code <= 16)
            return kColours[code - 1].rgb;
        const int user = code - kFirstUserColour;
        // For example, code 18 gives the second user colour; codes naming no colour give a default
        // Rgb.
        return user >= 0 && user < int(m_userColours.size()) ? m_userColours[user] : Rgb{};
    }
    int lineType(int code) const {
        if (code >= 1 && code <= kPredefinedLineTypes)
            return code - 1;
        const int user = code - (kPredefinedLineTypes + 1);
        // Code 16 gives index 15, the first user type. Unknown codes fall back to 0, the
        // continuous line.
        return user >= 0 && user < int(d.lineTypes.size()) - kPredefinedLineTypes ? kPredefinedLineTypes + user
                                                                                   : 0;
    }
    double width(int code) const {
        if (code >= 1 && code <= 9)
            return kWidths[code - 1];
        const int user = code - kFirstUserWidth;
        // Code 11 gives the second user width; unknown codes give kWidths[2].
        return user >= 0 && user < int(m_userWidths.size()) ? m_userWidths[user] : kWidths[2];
    }
    int fontIndex(int code) const { return code >= 1 && code <= int(d.fonts.size()) ? code - 1 : -1; }

    // layer, colour, type, width at fields 0..3
    bool styled(const std::vector<Value>& a, Shape& s) const {
        // All four fields are read even after one fails, so the shape is fully set and the return
        // says whether any failed.
        bool ok = true;
        s.layer = layerIndex(code(a, 0, ok));
        s.colour = colour(code(a, 1, ok));
        s.lineType = lineType(code(a, 2, ok));
        s.lineWidth = width(code(a, 3, ok));
        return ok;
    }
    // font, str, x, y, height, width, spacing, angle, slant, base point, direction at fields i..i+10
    bool text(const std::vector<Value>& a, size_t i, Shape& s) const {
        // Reads fields i through i+9; the base point is clamped into 1..9, and a negative height
        // rejects the text.
        bool ok = true;
        s.kind = ShapeKind::Text;
        s.font = fontIndex(code(a, i, ok));
        s.text = str(a, i + 1);
        s.anchor = {num(a, i + 2, ok), num(a, i + 3, ok)};
        s.height = num(a, i + 4, ok);
        s.width = num(a, i + 5, ok);
        s.spacing = num(a, i + 6, ok);
        s.angleDeg = num(a, i + 7, ok);
        s.slantDeg = num(a, i + 8, ok);
        s.basePoint = std::clamp(code(a, i + 9, ok), 1, 9);
        return ok && s.height >= 0;
    }

    void add(Shape&& s) {
        // The cap counts pending shapes together with those held in sub-figure definitions; shapes
        // past it are dropped and the drawing is marked truncated.
        if (m_pending.size() + m_total >= m_limits.maxShapes) {
            d.truncated = true;
            return;
        }
        m_pending.push_back(std::move(s));
    }
    void addLine(const Shape& style, Point a, Point b) {
        Shape s = style;
        s.kind = ShapeKind::Polyline;
        s.points = {a, b};
        add(std::move(s));
    }
    // Draws a filled triangle whose point is at tip, reaching size along the direction towards
    // from, with half-width size/6. With tip (0,0), from (10,0) and size 3, the corners are (0,0),
    // (3,0.5) and (3,-0.5). A zero length or size gives no arrow.
    void addArrow(const Shape& style, Point tip, Point from, double size) {
        const double dx = from.x - tip.x, dy = from.y - tip.y;
        const double len = std::hypot(dx, dy);
        if (len <= 0 || size <= 0)
            return;
        const double ux = dx / len, uy = dy / len;
        Shape s = style;
        s.kind = ShapeKind::Area;
        s.fill = AreaFill::Solid;
        const double w = size / 6;
        s.rings = {{tip, {tip.x + ux * size - uy * w, tip.y + uy * size + ux * w},
                    {tip.x + ux * size + uy * w, tip.y + uy * size - ux * w}}};
        add(std::move(s));
    }
    bool arrows(const std::vector<Value>& a, size_t i, const Shape& style, Point towardsA, Point towardsB);

    void dimension(std::string_view name, const std::vector<Value>& a);
    void fillArea(std::string_view name, const std::vector<Value>& a);
    void placeFigure(const std::vector<Value>& a);

    Drawing& d;
    const Limits& m_limits;
    std::vector<Rgb> m_userColours;
    std::vector<double> m_userWidths;
    std::vector<Shape> m_pending;       // shapes since the last sub-figure definition
    // Pending shapes from here on are the members a composite_curve_org_feature gathers; records
    // that are not curves move it to the end.
    size_t m_curveStart = 0;            // first pending shape that a composite curve can take
    size_t m_total = 0;                 // shapes held in sub-figure definitions
    // Sub-figures by name, defined by sfig_org_feature and copied by sfig_locate_feature.
    std::map<std::string, std::vector<Shape>> m_figures;
    // Each entry holds the rings of one outline; fill records name an entry by its record id.
    std::map<long, std::vector<std::vector<Point>>> m_curves; // composite curve outlines by record id
    // Scratch coordinate lists reused by every record that reads x and y lists.
    std::vector<double> m_xs, m_ys;
};

// Points along an ellipse or arc, for outlines of filled areas and for shapes under a transform
// that does not keep their form.
std::vector<Point> tessellate(const Shape& s) {
    // Samples at least every 5 degrees with at least eight steps, rotating each point by
    // rotationDeg about the centre. An arc from 350 to 10 has end moved to 370, a 20-degree span
    // and 8 steps, so 9 points; a full ellipse gives 72 steps and 73 points.
    std::vector<Point> pts;
    double start = s.full ? 0 : s.startDeg, end = s.full ? 360 : s.endDeg;
    while (end <= start)
        end += 360;
    const int steps = std::max(8, static_cast<int>(std::ceil((end - start) / 5)));
    const double rot = s.rotationDeg * M_PI / 180;
    for (int i = 0; i <= steps; ++i) {
        const double t = (start + (end - start) * i / steps) * M_PI / 180;
        const double x = s.rx * std::cos(t), y = s.ry * std::sin(t);
        pts.push_back({s.centre.x + x * std::cos(rot) - y * std::sin(rot),
                       s.centre.y + x * std::sin(rot) + y * std::cos(rot)});
    }
    return pts;
}

// apply scales, then rotates by angleDeg, then moves by at.
struct Placement {
    Point at;
    double angleDeg = 0, sx = 1, sy = 1;

    Point apply(Point p) const {
        const double a = angleDeg * M_PI / 180;
        const double x = p.x * sx, y = p.y * sy;
        return {at.x + x * std::cos(a) - y * std::sin(a), at.y + x * std::sin(a) + y * std::cos(a)};
    }
};

Shape placed(const Shape& s, const Placement& p) {
    Shape out = s;
    // Scales count as uniform when their magnitudes differ by at most 1e-9 relative. Only uniform,
    // unmirrored placements keep an ellipse as an ellipse.
    const bool uniform = std::abs(std::abs(p.sx) - std::abs(p.sy)) <= 1e-9 * std::max(std::abs(p.sx), 1.0);
    const bool mirrored = (p.sx < 0) != (p.sy < 0);
    auto applyAll = [&](std::vector<Point>& pts) {
        for (Point& q : pts)
            q = p.apply(q);
    };
    switch (s.kind) {
    case ShapeKind::Polyline:
        applyAll(out.points);
        break;
    case ShapeKind::Area:
        for (auto& ring : out.rings)
            applyAll(ring);
        break;
    case ShapeKind::Ellipse:
        // Any other scale would not keep the ellipse's form, so it becomes a polyline through its
        // sampled points, closed when full.
        if (!uniform || mirrored) {
            out.kind = ShapeKind::Polyline;
            out.points = tessellate(s);
            out.closed = s.full;
            applyAll(out.points);
        } else {
            const double k = std::abs(p.sx);
            out.centre = p.apply(s.centre);
            out.rx *= k;
            out.ry *= k;
            out.rotationDeg += p.angleDeg;
            // Equal negative scales are a half turn. For sx = sy = -2, the radii double and 180
            // degrees is added to the rotation.
            if (p.sx < 0) { // both negative: a half turn
                out.rotationDeg += 180;
            }
        }
        break;
    case ShapeKind::Text:
    case ShapeKind::Marker:
        // Text and markers keep their orientation sense: their anchor moves, the angle is added,
        // and sizes scale by the magnitudes of sy or sx.
        out.anchor = p.apply(s.anchor);
        out.angleDeg += p.angleDeg;
        out.height *= std::abs(p.sy);
        out.width *= std::abs(p.sx);
        out.spacing *= std::abs(p.sx);
        out.scale *= std::abs(p.sy);
        break;
    }
    return out;
}

// Each arrow's head opens towards its reference point, the first towards towardsA and the second
// towards towardsB. The size is 3 times the factor, with the factor capped at 100 and non-positive
// factors read as 1, so factor 2 gives 6.
bool FeatureReader::arrows(const std::vector<Value>& a, size_t i, const Shape& style, Point towardsA,
                           Point towardsB) {
    // Two arrows of five fields each: kind, direction, tip x, tip y, size factor.
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
        const size_t f = i + 5 * k;
        const int kind = code(a, f, ok);
        const Point tip{num(a, f + 2, ok), num(a, f + 3, ok)};
        const double factor = num(a, f + 4, ok);
        if (!ok)
            return false;
        // Kind 0 or less means no arrow at that end.
        if (kind <= 0)
            continue;
        const Point from = k == 0 ? towardsA : towardsB;
        const double size = 3 * (factor > 0 ? std::min(factor, 100.0) : 1.0);
        // direction is read after the failure check, so a bad direction field only affects the
        // returned ok and the head is drawn inwards.
        const int direction = code(a, f + 1, ok);
        if (direction == 2) // drawn outwards: the head points back from the tip
            addArrow(style, tip, {2 * tip.x - from.x, 2 * tip.y - from.y}, size);
        else
            addArrow(style, tip, from, size);
    }
    return ok;
}

// Field layout for the linear and arc kinds: the dimension line or arc, two groups of seven
// projection-line fields, ten arrow fields, then the text flag at next + 24. For
// linear_dim_feature: projections at 8 and 15, arrows at 22 to 31, the flag at 32 and the text at
// 33 to 43.
void FeatureReader::dimension(std::string_view name, const std::vector<Value>& a) {
    Shape style;
    // A bad style field skips the whole record before anything is drawn.
    if (!styled(a, style)) {
        ++d.skipped;
        return;
    }
    bool ok = true;
    auto projection = [&](size_t flagAt) {
        // flag, then x0 y0 (measured point), x1 y1, x2 y2: the line drawn from 1 to 2
        if (code(a, flagAt, ok) == 1)
            addLine(style, {num(a, flagAt + 3, ok), num(a, flagAt + 4, ok)},
                    {num(a, flagAt + 5, ok), num(a, flagAt + 6, ok)});
    };
    size_t textAt = 0;
    if (name == "linear_dim_feature" || name == "curve_dim_feature" || name == "angular_dim_feature") {
        size_t next = 0;
        Point a1, a2;
        if (name == "linear_dim_feature") {
            a1 = {num(a, 4, ok), num(a, 5, ok)};
            a2 = {num(a, 6, ok), num(a, 7, ok)};
            if (ok)
                addLine(style, a1, a2);
            next = 8;
        } else {
            // centre, radius, start and end angle of the dimension arc
            Shape arc = style;
            arc.kind = ShapeKind::Ellipse;
            arc.centre = {num(a, 4, ok), num(a, 5, ok)};
            arc.rx = arc.ry = num(a, 6, ok);
            arc.startDeg = num(a, 7, ok);
            arc.endDeg = num(a, 8, ok);
            arc.full = false;
            // The arc's end points, taken from its angles in degrees, are where the arrows sit.
            // With a radius of 0 or less, no arc is added and a1 and a2 stay at their initial
            // values.
            if (ok && arc.rx > 0) {
                const double s = arc.startDeg * M_PI / 180, e = arc.endDeg * M_PI / 180;
                a1 = {arc.centre.x + arc.rx * std::cos(s), arc.centre.y + arc.rx * std::sin(s)};
                a2 = {arc.centre.x + arc.rx * std::cos(e), arc.centre.y + arc.rx * std::sin(e)};
                add(std::move(arc));
            }
            next = 9;
        }
        projection(next);
        projection(next + 7);
        if (ok)
            arrows(a, next + 14, style, a2, a1);
        textAt = next + 24;
    } else { // radius_dim_feature, diameter_dim_feature: a line and its arrows
        const Point a1{num(a, 4, ok), num(a, 5, ok)}, a2{num(a, 6, ok), num(a, 7, ok)};
        if (ok)
            addLine(style, a1, a2);
        if (name == "radius_dim_feature") {
            // one arrow: kind, direction, x, y, size
            const int kind = code(a, 8, ok);
            const Point tip{num(a, 10, ok), num(a, 11, ok)};
            const double factor = num(a, 12, ok);
            // The head opens towards whichever end of the line is not the tip.
            if (ok && kind > 0)
                addArrow(style, tip, tip == a1 ? a2 : a1, 3 * (factor > 0 ? std::min(factor, 100.0) : 1.0));
            textAt = 13;
        } else {
            if (ok)
                arrows(a, 8, style, a2, a1);
            textAt = 18;
        }
    }
    // Shapes already added before the failing field remain; the record is still counted as
    // skipped.
    if (!ok) {
        ++d.skipped;
        return;
    }
    // text flag, then the eleven text fields
    bool textOk = true;
    if (code(a, textAt, textOk) == 1 && textOk) {
        Shape t = style;
        if (text(a, textAt + 1, t))
            add(std::move(t));
    }
}

// The outline must name a composite curve read earlier by its record id. Its rings, plus the rings
// of each hole id that names a known curve, make up the area.
void FeatureReader::fillArea(std::string_view name, const std::vector<Value>& a) {
    // layer first; the outline's record id, the count of holes and their ids are the last three
    // fields of every fill record.
    if (a.size() < 4) {
        ++d.skipped;
        return;
    }
    bool ok = true;
    Shape s;
    s.kind = ShapeKind::Area;
    s.layer = layerIndex(code(a, 0, ok));
    s.fill = name == "fill_area_style_colour_feature" ? AreaFill::Solid : AreaFill::Hatch;
    if (name == "fill_area_style_colour_feature" || name == "fill_area_style_hatching_feature")
        s.colour = colour(code(a, 1, ok));
    const long outline = code(a, a.size() - 3, ok);
    std::vector<double> holes;
    // The hole list is read without checking the result, so a malformed list gives whatever
    // numbers were read before the failure.
    toNumbers(a.back(), holes, 10'000);
    auto curve = m_curves.find(outline);
    if (!ok || curve == m_curves.end()) {
        ++d.skipped;
        return;
    }
    s.rings = curve->second;
    for (double h : holes) {
        // A hole names a curve by its record number; anything else (a huge or broken number) names none.
        if (!(h >= 0 && h <= 1e9))
            continue;
        auto hole = m_curves.find(static_cast<long>(h));
        if (hole != m_curves.end())
            s.rings.insert(s.rings.end(), hole->second.begin(), hole->second.end());
    }
    // A hatched area is drawn in the colour of its outline.
    if (s.fill == AreaFill::Hatch && name != "fill_area_style_hatching_feature") {
        for (const Shape& p : m_pending)
            if (p.kind != ShapeKind::Area) {
                s.colour = p.colour;
            }
    }
    add(std::move(s));
}

// Copies each shape of a figure defined earlier, transformed by placed(), into the pending list,
// stopping at the shape cap. An unknown name or a bad field skips the record.
void FeatureReader::placeFigure(const std::vector<Value>& a) {
    // layer, name, x, y, angle, scale x, scale y
    bool ok = true;
    const std::string figureName = str(a, 1);
    Placement p;
    p.at = {num(a, 2, ok), num(a, 3, ok)};
    p.angleDeg = num(a, 4, ok);
    p.sx = num(a, 5, ok);
    p.sy = num(a, 6, ok);
    auto figure = m_figures.find(figureName);
    if (!ok || figure == m_figures.end()) {
        ++d.skipped;
        return;
    }
    for (const Shape& s : figure->second) {
        if (m_pending.size() + m_total >= m_limits.maxShapes) {
            d.truncated = true;
            return;
        }
        m_pending.push_back(placed(s, p));
    }
}

// Dispatches one record by its lowercased name. before remembers the pending count so the end can
// tell whether a curve was actually added.
void FeatureReader::record(std::string_view name, std::vector<Value>& a, long id) {
    ++d.records;
    bool ok = true;
    const size_t before = m_pending.size();
    auto tableFull = [&](size_t n) { return n >= m_limits.maxTableEntries; };

    if (name == "layer_feature") {
        if (d.layers.size() >= m_limits.maxLayers)
            return void(++d.skipped);
        Layer layer{str(a, 0), true};
        const int flag = code(a, 1, ok);
        // Flag 0 hides the layer; a missing or bad flag leaves it shown.
        layer.shown = !ok || flag != 0;
        d.layers.push_back(std::move(layer));
        return;
    }
    if (name == "pre_defined_colour_feature" || name == "pre_defined_font_feature")
        return; // the predefined tables are fixed; these records only say which are used
    if (name == "user_defined_colour_feature" || name == "userdefined_colour_feature") {
        // Each component is clamped, so (300, -5, 128) becomes (255, 0, 128). A bad field or a
        // full table skips the record.
        const Rgb c{static_cast<std::uint8_t>(std::clamp(code(a, 0, ok), 0, 255)),
                    static_cast<std::uint8_t>(std::clamp(code(a, 1, ok), 0, 255)),
                    static_cast<std::uint8_t>(std::clamp(code(a, 2, ok), 0, 255))};
        if (!ok || tableFull(m_userColours.size()))
            return void(++d.skipped);
        m_userColours.push_back(c);
        return;
    }
    if (name == "user_defined_font_feature" || name == "userdefined_font_feature") {
        // name, segment count, pitches
        LineType t{str(a, 0), {}};
        if (a.size() < 3 || !toNumbers(a[2], t.pattern, 64) ||
            tableFull(d.lineTypes.size() - kPredefinedLineTypes))
            return void(++d.skipped);
        // Pitches are made positive and capped at 1000; a pattern of only zeros becomes
        // continuous.
        for (double& v : t.pattern)
            v = std::clamp(std::abs(v), 0.0, 1000.0);
        if (std::all_of(t.pattern.begin(), t.pattern.end(), [](double v) { return v == 0; }))
            t.pattern.clear();
        d.lineTypes.push_back(std::move(t));
        return;
    }
    if (name == "width_feature") {
        const double w = num(a, 0, ok);
        if (!ok || w < 0 || tableFull(m_userWidths.size()))
            return void(++d.skipped);
        // A width equal to a predefined one is not added to the user table; others are capped at
        // 100.
        if (std::find(std::begin(kWidths), std::end(kWidths), w) == std::end(kWidths))
            m_userWidths.push_back(std::min(w, 100.0));
        return;
    }
    if (name == "text_font_feature") {
        if (tableFull(d.fonts.size()))
            return void(++d.skipped);
        // Fonts take codes from 1 in the order of these records.
        d.fonts.push_back(str(a, 0));
        return;
    }
    if (name == "drawing_sheet_feature") {
        // name, size code, orientation (0 portrait, 1 landscape), free width, free height
        Sheet sheet;
        sheet.name = str(a, 0);
        const int size = code(a, 1, ok);
        const int orient = code(a, 2, ok);
        double w = 0, h = 0;
        if (ok && size == 9) {
            w = num(a, 3, ok);
            h = num(a, 4, ok);
        } else if (ok && sheetSize(size, w, h) && orient == 0) {
            std::swap(w, h);
        }
        if (!ok || !(w > 0 && h > 0 && w < 1e6 && h < 1e6))
            return void(++d.skipped);
        sheet.width = w;
        sheet.height = h;
        sheet.declared = true;
        d.sheet = std::move(sheet);
        return;
    }
    if (name == "sfig_org_feature") {
        // The shapes since the previous definition make up the figure.
        if (m_figures.size() >= m_limits.maxFigures)
            return void(++d.skipped);
        // The name is the figure's key; a redefinition replaces the earlier shapes, and m_total
        // drops their count before adding the new one.
        std::vector<Shape>& fig = m_figures[str(a, 0)];
        m_total -= std::min(m_total, fig.size());
        // Every pending shape since the last definition, including any placed figures, moves into
        // the figure and leaves the drawing's list.
        fig = std::move(m_pending);
        m_total += fig.size();
        m_pending.clear();
        m_curveStart = 0;
        return;
    }
    if (name == "sfig_locate_feature") {
        placeFigure(a);
        // Placed shapes never become members of a following composite curve.
        m_curveStart = m_pending.size();
        return;
    }
    if (name == "composite_curve_org_feature") {
        // colour, type, width, flag (1 shown, 0 only an outline for areas); the curves since the
        // last group are its members.
        const Rgb c = colour(code(a, 0, ok));
        const int type = lineType(code(a, 1, ok));
        const double w = width(code(a, 2, ok));
        const int flag = code(a, 3, ok);
        std::vector<Point> outline;
        for (size_t i = m_curveStart; i < m_pending.size(); ++i) {
            Shape& s = m_pending[i];
            // The members' points, with ellipses sampled, are joined in order into one ring.
            const std::vector<Point> pts = s.kind == ShapeKind::Ellipse ? tessellate(s) : s.points;
            outline.insert(outline.end(), pts.begin(), pts.end());
            s.colour = c;
            s.lineType = type;
            s.lineWidth = w;
        }
        // Flag 0 removes the members from the drawing, keeping them only as an outline for fill
        // records.
        if (ok && flag == 0)
            m_pending.resize(m_curveStart);
        // Fewer than three points give no outline. The outline table shares the maxFigures bound.
        if (outline.size() >= 3 && m_curves.size() < m_limits.maxFigures)
            m_curves[id] = {std::move(outline)};
        m_curveStart = m_pending.size();
        return;
    }

    Shape s;
    if (name == "line_feature") {
        ok = styled(a, s);
        s.points = {{num(a, 4, ok), num(a, 5, ok)}, {num(a, 6, ok), num(a, 7, ok)}};
    } else if (name == "polyline_feature" || name == "spline_feature") {
        ok = styled(a, s);
        const size_t at = name == "spline_feature" ? 6 : 5;
        if (name == "spline_feature") {
            s.smooth = true;
            // Splines put the open/close flag at field 4, so their coordinate lists start one
            // field later than a polyline's.
            s.closed = code(a, 4, ok) == 1; // open_close: 1 closed, 0 open
        }
        // The x and y lists must have equal length and at least two points; otherwise the record
        // is skipped.
        if (a.size() < at + 2 || !toNumbers(a[at], m_xs, m_limits.maxListItems) ||
            !toNumbers(a[at + 1], m_ys, m_limits.maxListItems) || m_xs.size() != m_ys.size() ||
            m_xs.size() < 2)
            ok = false;
        if (ok)
            for (size_t i = 0; i < m_xs.size(); ++i)
                s.points.push_back({m_xs[i], m_ys[i]});
    } else if (name == "circle_feature") {
        ok = styled(a, s);
        s.kind = ShapeKind::Ellipse;
        s.centre = {num(a, 4, ok), num(a, 5, ok)};
        s.rx = s.ry = num(a, 6, ok);
        ok = ok && s.rx > 0;
    } else if (name == "arc_feature" || name == "ellipse_feature" || name == "ellipse_arc_feature") {
        ok = styled(a, s);
        s.kind = ShapeKind::Ellipse;
        s.centre = {num(a, 4, ok), num(a, 5, ok)};
        size_t next = 7;
        if (name == "arc_feature") {
            s.rx = s.ry = num(a, 6, ok);
        } else {
            s.rx = num(a, 6, ok);
            s.ry = num(a, 7, ok);
            s.rotationDeg = num(a, 8, ok);
            next = 9;
        }
        if (name != "ellipse_feature") {
            // direction (1 counter-clockwise, 0 clockwise), start and end angle
            const int direction = code(a, next, ok);
            s.startDeg = num(a, next + 1, ok);
            s.endDeg = num(a, next + 2, ok);
            // Clockwise arcs swap their angles so the arc always runs counter-clockwise from
            // startDeg to endDeg; clockwise 90 to 0 becomes 0 to 90.
            if (direction == 0)
                std::swap(s.startDeg, s.endDeg);
            s.full = false;
        }
        ok = ok && s.rx > 0 && s.ry > 0;
    } else if (name == "text_string_feature") {
        // layer, colour, then the text fields
        s.layer = layerIndex(code(a, 0, ok));
        s.colour = colour(code(a, 1, ok));
        ok = ok && text(a, 2, s);
    } else if (name == "point_marker_feature") {
        // layer, colour, x, y, marker code, angle, scale
        s.kind = ShapeKind::Marker;
        s.layer = layerIndex(code(a, 0, ok));
        s.colour = colour(code(a, 1, ok));
        s.anchor = {num(a, 2, ok), num(a, 3, ok)};
        s.markerCode = code(a, 4, ok);
        s.angleDeg = num(a, 5, ok);
        s.scale = num(a, 6, ok);
    } else if (name == "linear_dim_feature" || name == "curve_dim_feature" ||
               name == "angular_dim_feature" || name == "radius_dim_feature" ||
               name == "diameter_dim_feature") {
        dimension(name, a);
        m_curveStart = m_pending.size();
        return;
    } else if (name == "label_feature" || name == "balloon_feature") {
        // layer, colour, type, width, point count, x list, y list, arrow kind, arrow size, then
        // (balloons) the circle's centre and radius, then the text flag and text
        ok = styled(a, s);
        // Field 4, the point count, is not used; the lists themselves give the points.
        if (a.size() < 7 || !toNumbers(a[5], m_xs, m_limits.maxListItems) ||
            !toNumbers(a[6], m_ys, m_limits.maxListItems) || m_xs.size() != m_ys.size() || m_xs.empty()) {
            ++d.skipped;
            return;
        }
        for (size_t i = 0; i < m_xs.size(); ++i)
            s.points.push_back({m_xs[i], m_ys[i]});
        const int arrow = code(a, 7, ok);
        const double factor = num(a, 8, ok);
        size_t textAt = 9;
        if (!ok) {
            ++d.skipped;
            return;
        }
        Shape style = s;
        // The arrow sits at the first point and opens towards the second.
        if (arrow > 0 && s.points.size() >= 2)
            addArrow(style, s.points[0], s.points[1], 3 * (factor > 0 ? std::min(factor, 100.0) : 1.0));
        if (s.points.size() >= 2)
            add(Shape(s));
        if (name == "balloon_feature") {
            Shape circle = style;
            circle.kind = ShapeKind::Ellipse;
            circle.centre = {num(a, 9, ok), num(a, 10, ok)};
            circle.rx = circle.ry = num(a, 11, ok);
            if (ok && circle.rx > 0)
                add(std::move(circle));
            // A balloon's circle takes fields 9 to 11, so its text flag moves from 9 to 12.
            textAt = 12;
        }
        bool textOk = true;
        if (code(a, textAt, textOk) == 1 && textOk) {
            Shape t = style;
            if (text(a, textAt + 1, t))
                add(std::move(t));
        }
        m_curveStart = m_pending.size();
        return;
    } else if (name == "fill_area_style_colour_feature" || name == "fill_area_style_hatching_feature" ||
               name == "externally_defined_hatch_feature" || name == "fill_area_style_tiles_feature") {
        fillArea(name, a);
        m_curveStart = m_pending.size();
        return;
    } else {
        // clothoids, attributes and other records this viewer does not draw
        ++d.skipped;
        return;
    }
    // One failed field in the shape read above skips the whole record.
    if (!ok) {
        ++d.skipped;
        return;
    }
    // An added polyline or ellipse stays in the run a composite curve can gather. Any other shape,
    // or a curve dropped at the cap, ends the run.
    const bool curve = s.kind == ShapeKind::Polyline || s.kind == ShapeKind::Ellipse;
    add(std::move(s));
    if (!curve || m_pending.size() == before)
        m_curveStart = m_pending.size();
}

// Called once after all blocks. Shapes held only in figure definitions are drawn just where they
// were placed.
void FeatureReader::finish() {
    d.shapes = std::move(m_pending);
    m_pending.clear();
}

// Finds "#id = name(args)" records inside one /*SXF … SXF*/ block.
void readBlock(std::string_view block, FeatureReader& reader, Drawing& d, const Limits& limits) {
    size_t pos = 0;
    std::vector<Value> args;
    while (pos < block.size()) {
        const size_t hash = block.find('#', pos);
        if (hash == std::string_view::npos)
            return;
        // maxRecords counts every record read, including skipped and unparsable ones.
        if (d.records >= limits.maxRecords) {
            d.truncated = true;
            return;
        }
        size_t i = hash + 1;
        long id = 0;
        bool digits = false;
        while (i < block.size() && block[i] >= '0' && block[i] <= '9') {
            if (id < 1'000'000'000L)
                id = id * 10 + (block[i] - '0');
            digits = true;
            ++i;
        }
        while (i < block.size() && isSpace(block[i]))
            ++i;
        if (!digits || i >= block.size() || block[i] != '=') {
            pos = hash + 1;
            continue;
        }
        ++i;
        while (i < block.size() && isSpace(block[i]))
            ++i;
        const size_t nameStart = i;
        while (i < block.size() && (std::isalnum(static_cast<unsigned char>(block[i])) || block[i] == '_'))
            ++i;
        std::string name(block.substr(nameStart, i - nameStart));
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The extra 1000 leaves room for the other fields of a record beside a full coordinate
        // list.
        ArgParser parser(block.substr(i), limits.maxListItems + 1000);
        args.clear();
        // An unparsable record still counts as read and skipped; scanning resumes after its name.
        if (name.empty() || !parser.parseList(args, 0)) {
            ++d.records;
            ++d.skipped;
            pos = i;
            continue;
        }
        reader.record(name, args, id);
        // Scanning resumes after the argument list; the ';' is passed over by the search for the
        // next '#'.
        pos = i + parser.position();
    }
}

} // namespace

std::string FileHeader::mode() const {
    // The first description line that mentions either mode decides, and feature_mode wins within a
    // line.
    for (const std::string& line : description) {
        if (line.find("feature_mode") != std::string::npos)
            return "feature_mode";
        if (line.find("AP202_mode") != std::string::npos)
            return "AP202_mode";
    }
    return {};
}

std::string FileHeader::level() const {
    for (const std::string& line : description) {
        const size_t at = line.find("level");
        if (at == std::string::npos)
            continue;
        // Needs at least one digit right after "level", so "SCADEC level2 feature_mode" gives
        // "level2".
        size_t end = at + 5;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
            ++end;
        if (end > at + 5)
            return line.substr(at, end - at);
    }
    return {};
}

Rgb predefinedColour(int code) {
    // The same tables and fallbacks the reader uses for codes without user entries.
    return code >= 1 && code <= 16 ? kColours[code - 1].rgb : Rgb{};
}

double predefinedWidth(int code) {
    return code >= 1 && code <= 9 ? kWidths[code - 1] : kWidths[2];
}

bool readHeader(std::string_view bytes, FileHeader& header) {
    // The header is short; decoding the whole of a large drawing for it would be waste.
    const size_t end = bytes.find("ENDSEC;");
    const std::string text = lenientCp932(bytes.substr(0, end == std::string_view::npos
                                                              ? std::min<size_t>(bytes.size(), 1 << 20)
                                                              : end + 7));
    // header is reset first, so fields missing from the file come back empty.
    header = {};
    return parseHeader(text, header);
}

ReadResult readDrawing(std::string_view bytes, const Limits& limits) {
    ReadResult result;
    const std::string text = lenientCp932(bytes);
    std::string_view view = text;
    // Skips leading white space and the bytes of a UTF-8 byte order mark before checking the
    // ISO-10303-21 signature.
    size_t start = view.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string_view::npos || !view.substr(start).starts_with("ISO-10303-21;")) {
        // Without the signature, ok stays false and nothing else is read.
        result.message = "CADデータ交換ファイル（ISO 10303-21）ではありません。";
        return result;
    }
    result.ok = true;
    Drawing& d = result.drawing;
    parseHeader(view, d.header);

    FeatureReader reader(d, limits);
    // Blocks are looked for only after DATA; a file without DATA gives a drawing with a header and
    // no shapes.
    size_t pos = view.find("DATA;");
    pos = pos == std::string_view::npos ? view.size() : pos;
    while (pos < view.size()) {
        const size_t open = view.find("/*SXF", pos);
        if (open == std::string_view::npos)
            break;
        const size_t close = view.find("SXF*/", open + 5);
        // An unclosed block runs to the end of the text.
        const size_t end = close == std::string_view::npos ? view.size() : close;
        readBlock(view.substr(open + 5, end - open - 5), reader, d, limits);
        // Stopping on truncation keeps the shapes already gathered; finish still hands them over.
        if (d.truncated)
            break;
        pos = close == std::string_view::npos ? view.size() : close + 5;
    }
    reader.finish();
    return result;
}

} // namespace veritan::sxf
