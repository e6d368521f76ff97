/*
 * Buffers JSON text in one string and writes it to the FILE once it reaches 64 KiB, on flush() and
 * in the destructor; callers drive it with a sequence of begin, key, value and end calls.
 * beforeValue places the separator and indent before each item, using a stack holding one "nothing
 * written yet" flag per open container, while m_afterKey keeps a value on its key's line. Strings
 * go through appendJsonString, which copies plain ASCII runs whole, keeps well-formed UTF-8,
 * replaces malformed bytes and escapes control characters. Write errors stick in m_failed, so one
 * flush result covers every earlier spill.
 */
#include "JsonWriter.h"

#include <charconv>

namespace veritan::cli {

namespace {

// Buffer size that triggers a write: 1 << 16 = 65536 bytes; the constructor reserves twice this,
// leaving room for the item that pushes the buffer over the limit.
constexpr std::size_t kSpillAt = 1 << 16;

// Length of the well-formed UTF-8 sequence at text[i], 0 when it is malformed.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    const std::size_t left = text.size() - i;
    // tail(k) both checks the bound and requires a 10xxxxxx continuation byte, so a sequence cut
    // off at the end of text gives 0.
    auto tail = [&](std::size_t k) { return k < left && (byte(k) & 0xC0) == 0x80; };
    // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2; e.g. C3
    // A9 gives 2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return tail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !tail(1) || !tail(2))
            return 0;
        // After E0 the second byte must be at least A0, since lower values are overlong; after ED
        // it must be at most 9F, since ED A0..BF encodes U+D800..U+DFFF.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0; // overlong, or a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !tail(1) || !tail(2) || !tail(3))
            return 0;
        // After F0 the second byte must be at least 90 (lower is overlong); after F4 at most 8F,
        // since F4 90 and up exceed U+10FFFF.
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0; // overlong, or beyond U+10FFFF
        return 4;
    }
    // Continuation bytes 80..BF, C0, C1 and F5..FF as a lead are all malformed.
    return 0;
}

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs that need nothing done go out in one piece.
        std::size_t plain = i;
        // Stops at the first byte needing attention: a control character, quote, backslash or any
        // non-ASCII byte.
        while (plain < text.size()) {
            const auto c = static_cast<unsigned char>(text[plain]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80)
                break;
            ++plain;
        }
        out.append(text.data() + i, plain - i);
        i = plain;
        if (i >= text.size())
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = sequenceLength(text, i);
            // Only the bad lead byte is replaced and skipped, so the bytes after it are examined
            // afresh; e.g. E2 28 A1 becomes U+FFFD, '(' and another U+FFFD.
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text.data() + i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
            break;
        }
        ++i;
    }
    out += '"';
}

JsonWriter::JsonWriter(std::FILE* out, int indent) : m_out(out), m_indent(indent) {
    m_buffer.reserve(kSpillAt * 2);
}

JsonWriter::~JsonWriter() {
    flush();
}

void JsonWriter::spill() {
    if (m_buffer.size() >= kSpillAt)
        flush();
}

// fflush runs even with an empty buffer, and the result is the sticky m_failed, so a failed
// earlier spill still shows here.
bool JsonWriter::flush() {
    if (!m_buffer.empty()) {
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size())
            m_failed = true;
        m_buffer.clear();
    }
    if (std::fflush(m_out) != 0)
        m_failed = true;
    return !m_failed;
}

// A value right after key() stays on the key's line; at top level nothing is written; otherwise
// the first item of a container gets a bare line break, later ones ",\n", then depth times indent
// blanks, e.g. four blanks at depth 2 with indent 2.
void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_empty.empty())
        return;
    m_buffer += m_empty.back() ? "\n" : ",\n";
    m_empty.back() = false;
    m_buffer.append(m_empty.size() * static_cast<std::size_t>(m_indent), ' ');
}

void JsonWriter::open(char bracket) {
    beforeValue();
    m_buffer += bracket;
    m_empty.push_back(true);
}

// An empty container closes on its opening line ({} or []); otherwise the bracket goes on a new
// line indented one level less than its items, because the depth is taken after the pop.
void JsonWriter::close(char bracket) {
    const bool empty = m_empty.back();
    m_empty.pop_back();
    if (!empty) {
        m_buffer += '\n';
        m_buffer.append(m_empty.size() * static_cast<std::size_t>(m_indent), ' ');
    }
    m_buffer += bracket;
    spill();
}

void JsonWriter::beginObject() {
    open('{');
}

void JsonWriter::endObject() {
    close('}');
}

void JsonWriter::beginArray() {
    open('[');
}

void JsonWriter::endArray() {
    close(']');
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    appendJsonString(m_buffer, name);
    m_buffer += ": ";
    m_afterKey = true;
}

void JsonWriter::string(std::string_view text) {
    beforeValue();
    appendJsonString(m_buffer, text);
    spill();
}

void JsonWriter::value(std::string_view text) {
    string(text);
}

void JsonWriter::value(bool flag) {
    beforeValue();
    m_buffer += flag ? "true" : "false";
}

void JsonWriter::value(std::int64_t number) {
    beforeValue();
    char digits[24];
    // 24 characters hold any int64 (at most 20 with the sign), so to_chars cannot run out of room
    // here.
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    m_buffer.append(digits, result.ptr);
}

void JsonWriter::null() {
    beforeValue();
    m_buffer += "null";
}

// Bypasses beforeValue, so it adds no separator and leaves the container state untouched.
void JsonWriter::raw(std::string_view text) {
    m_buffer += text;
    spill();
}

} // namespace veritan::cli
