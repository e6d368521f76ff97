/*
 * Loads a management file so that it can be rewritten, and writes it back in the encoding it came
 * in. Load detects the encoding; Shift_JIS text is converted to UTF-8 in the member m_text and
 * parsed in place, so that buffer must stay as it is while the document is in use.
 * WriteManagementFile prints every top-level node except the old declaration and splits the output
 * into lines. It then puts a fresh declaration first and writes the lines either through
 * SaveEscapedLines for CP932, or as escaped UTF-8 lines ending in CR LF.
 */
#include "reading/ManagementFile.h"

#include "base/FileUtil.h"
#include "base/Text.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace veritan {

namespace {

// Everything a rewrite must keep; whitespace between elements is not kept (the writer indents).
constexpr unsigned kRewriteParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                        pugi::parse_comments | pugi::parse_pi;

XmlLoadError loadErrorAt(const std::string& file, std::string_view text, size_t offset,
                         const std::string& what) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return XmlLoadError(file, line, column, offset, what);
}

// Collects pugixml's printed output in memory so that it can be split into lines before writing.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

void TManagementDocument::Load(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::string bytes = readFile(path);
    // Clearing first means a throw below leaves an empty document, not the previously loaded file.
    m_doc.reset();
    m_text.clear();
    m_encoding = detectXmlEncoding(bytes, name);

    pugi::xml_parse_result result;
    if (m_encoding == XmlEncoding::Cp932) {
        size_t bad = 0;
        // On failure, bad receives the byte offset of the undecodable character in the raw bytes,
        // and the position is reported from there.
        if (!tryCp932ToUtf8(bytes, m_text, &bad))
            throw loadErrorAt(name, bytes, bad, "Shift_JIS として読めない文字があります。");
        result =
            m_doc.load_buffer_inplace(m_text.data(), m_text.size(), kRewriteParseFlags, pugi::encoding_utf8);
        if (!result)
            throw loadErrorAt(name, m_text, static_cast<size_t>(result.offset), result.description());
    } else {
        // UTF-8 and UTF-16 (with its byte-order mark) are pugixml's own business.
        result =
            m_doc.load_buffer(bytes.data(), bytes.size(), kRewriteParseFlags,
                              m_encoding == XmlEncoding::Utf8 ? pugi::encoding_utf8 : pugi::encoding_auto);
        // Unlike the in-place load, load_buffer parses a copy, so the local bytes may go away
        // after this.
        if (!result)
            throw loadErrorAt(name, bytes, static_cast<size_t>(result.offset), result.description());
    }
    // A file holding only a declaration or comments can parse without error yet have no root
    // element.
    if (!m_doc.document_element())
        throw XmlLoadError(name, 1, 1, 0, "ルート要素がありません。");
}

void WriteManagementFile(const std::filesystem::path& path, const TManagementDocument& document) {
    const bool cp932 = document.encoding() == XmlEncoding::Cp932;

    // The original declaration is replaced by one that names the encoding actually written.
    StringWriter writer;
    // Top-level comments, processing instructions, the doctype and the root are printed in their
    // document order, each indented with tabs from depth 0.
    for (pugi::xml_node child = document.doc().first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_declaration)
            continue;
        child.print(writer, "\t", pugi::format_indent, pugi::encoding_utf8, 0);
    }

    std::vector<std::string> lines;
    lines.emplace_back(cp932 ? R"(<?xml version="1.0" encoding="Shift_JIS"?>)"
                             : R"(<?xml version="1.0" encoding="UTF-8"?>)");
    std::string_view text = writer.out;
    // A trailing CR is stripped so that every line gets exactly one CR LF when written; the empty
    // remainder after a final newline ends the loop.
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (eol == std::string_view::npos)
            break;
        text.remove_prefix(eol + 1);
    }

    if (cp932) {
        SaveEscapedLines(path, lines);
        return;
    }
    std::string bytes;
    // Leaves room beyond the printed size for escapes, the declaration and the added line ends.
    bytes.reserve(writer.out.size() + writer.out.size() / 8 + 64);
    for (const std::string& line : lines) {
        bytes += EscapeElementText(line);
        bytes += "\r\n";
    }
    // The write goes to a temporary name and is renamed over path, so a failure leaves the old
    // file in place.
    if (!writeFileAtomically(path, bytes))
        throw VeritanError(path.string() + " に書き込むことができませんでした。");
}

// Only owner write permission is added; any error lands in ec and is dropped, so a failure here
// shows up at the later write instead.
void clearReadOnly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
}

} // namespace veritan
