#pragma once
// Loading management files and reading values from them. Files arrive in CP932 (Shift_JIS), UTF-8
// or UTF-16; they are transcoded to UTF-8 once and parsed in place, so every node value is UTF-8.
//
// Value helpers follow one contract: a missing node, element or attribute yields the caller's
// default, never a throw. Element and attribute names are compared exactly (case-sensitively).

#include "base/Errors.h"
#include "base/Text.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

enum class XmlEncoding { Utf8, Cp932, Utf16LE, Utf16BE };

// A management file that could not be read. The message names the file and the position
// (line and column counted in characters, both from 1) and says what is wrong.
class XmlLoadError : public VeritanError {
public:
    XmlLoadError(std::string file, size_t line, size_t column, size_t offset, std::string description);
    const std::string& file() const { return m_file; }
    size_t line() const { return m_line; }
    size_t column() const { return m_column; }
    size_t offset() const { return m_offset; } // byte offset in the file as stored
    const std::string& description() const { return m_description; }

private:
    std::string m_file;
    size_t m_line;
    size_t m_column;
    size_t m_offset;
    std::string m_description;
};

class XmlLoader;

// Frees the text buffer of an XmlFile (allocated by the loader).
struct XmlTextDeleter {
    void operator()(char* p) const noexcept;
};

// One parsed file. Owns the UTF-8 text that the document was parsed from in place.
class XmlFile {
public:
    XmlFile() = default;
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    pugi::xml_document& doc() { return m_doc; }
    const pugi::xml_document& doc() const { return m_doc; }
    pugi::xml_node documentElement() const { return m_doc.document_element(); }
    // The encoding the file was stored in (kept for writing it back).
    XmlEncoding encoding() const { return m_encoding; }
    const std::filesystem::path& path() const { return m_path; }

private:
    friend class XmlLoader;

    std::filesystem::path m_path;
    XmlEncoding m_encoding = XmlEncoding::Utf8;
    std::unique_ptr<char, XmlTextDeleter> m_text; // parsed in place; must outlive m_doc (declared before it)
    pugi::xml_document m_doc;
};

// Loads and parses a file. Throws EFileNotFound when it does not exist, XmlLoadError when it cannot
// be read, decoded or parsed. Encoding: a BOM decides; otherwise the declaration's encoding
// (Shift_JIS, SJIS, Windows-31J, CP932, MS_Kanji, x-sjis in any case -> CP932; UTF-8 -> UTF-8);
// without a label, text that is valid UTF-8 is UTF-8 and anything else CP932.
std::unique_ptr<XmlFile> loadXmlFile(const std::filesystem::path& path);

// The same from bytes in memory; `name` stands for the file in error messages.
std::unique_ptr<XmlFile> loadXmlString(std::string_view bytes, const std::string& name);

// The encoding that loadXmlFile would use for these bytes; throws XmlLoadError (naming `name`) for a
// declared encoding that is not supported.
XmlEncoding detectXmlEncoding(std::string_view bytes, const std::string& name);

// As loadXmlString, recording `path` as the file's path.
std::unique_ptr<XmlFile> loadXmlBytes(std::string_view bytes, std::string name, std::filesystem::path path);

// ---- value helpers -------------------------------------------------------------------------

// The attribute's value; `def` when the attribute (or node) is missing.
std::string AttrText(pugi::xml_node node, const char* name, std::string_view def = {});
// The attribute's value as an integer; `def` when missing or not an integer.
int AttrInt(pugi::xml_node node, const char* name, int def = 0);
// The attribute's integer value != 0; `def` when missing or not an integer.
bool AttrBool(pugi::xml_node node, const char* name, bool def = false);

// The element's text when it is a text-only element with a non-empty value; else empty.
std::string NodeText(pugi::xml_node node);
// The text of the first direct child element `name` when it is text-only with a value; else `def`.
std::string ChildText(pugi::xml_node node, const char* name, std::string_view def = {});
// That child's text as an integer; `def` when absent, not text-only or not an integer.
int ChildInt(pugi::xml_node node, const char* name, int def = 0);
// `def` when the node is absent or the child's text is blank after trimming; otherwise true exactly
// when the upper-cased, untrimmed text is "TRUE" ("true " is false).
bool ChildBool(pugi::xml_node node, const char* name, bool def = false);

// The first direct child element `name`; failing that, the first match found by searching each
// child in order, depth first, with the same rule. Iterative: input depth cannot overflow the stack.
pugi::xml_node FindNodeDeep(pugi::xml_node node, const char* name);

inline std::string AttrText(pugi::xml_node n, const std::string& a, std::string_view d = {}) {
    return AttrText(n, a.c_str(), d);
}
inline int AttrInt(pugi::xml_node n, const std::string& a, int d = 0) {
    return AttrInt(n, a.c_str(), d);
}
inline bool AttrBool(pugi::xml_node n, const std::string& a, bool d = false) {
    return AttrBool(n, a.c_str(), d);
}
inline std::string ChildText(pugi::xml_node n, const std::string& c, std::string_view d = {}) {
    return ChildText(n, c.c_str(), d);
}
inline int ChildInt(pugi::xml_node n, const std::string& c, int d = 0) {
    return ChildInt(n, c.c_str(), d);
}
inline bool ChildBool(pugi::xml_node n, const std::string& c, bool d = false) {
    return ChildBool(n, c.c_str(), d);
}
inline pugi::xml_node FindNodeDeep(pugi::xml_node n, const std::string& c) {
    return FindNodeDeep(n, c.c_str());
}

// Each '"' becomes "&quot;" and each '\'' "&apos;". The text is UTF-8, in which no byte of a
// multi-byte character can equal a quote, so the second byte of a double-byte character is never
// taken for one.
std::string EscapeQuotes(std::string_view text);

// When the line holds a '>' followed later by a '<', the text between the first '>' and the next
// '<' goes through EscapeQuotes; the rest of the line (attribute values included) is unchanged.
std::string EscapeElementText(std::string_view line);

// Writes the UTF-8 lines, each through EscapeElementText, as a CP932 text file with CR LF after
// every line, replacing `path` atomically. A character without a CP932 form is written as a
// character reference (utf8ToCp932Lossless). Throws VeritanError, leaving the old file, when the
// file cannot be written.
void SaveEscapedLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

} // namespace veritan
