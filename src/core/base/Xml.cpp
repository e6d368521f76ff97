#include "base/Xml.h"

#include "base/FileUtil.h"
#include "base/Text.h"
#include "base/XmlMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace fs = std::filesystem;

namespace veritan {

void XmlTextDeleter::operator()(char* p) const noexcept {
    std::free(p);
}

XmlLoadError::XmlLoadError(std::string file, size_t line, size_t column, size_t offset,
                           std::string description)
    : VeritanError(file + ": " + std::to_string(line) + " 行 " + std::to_string(column) + " 列 (" +
                   std::to_string(offset) + " バイト目): " + description),
      m_file(std::move(file)), m_line(line), m_column(column), m_offset(offset),
      m_description(std::move(description)) {}

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// ---- encoding detection -------------------------------------------------------------------------

size_t bomLength(XmlEncoding e, std::string_view bytes) {
    switch (e) {
    case XmlEncoding::Utf8:
        return startsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    case XmlEncoding::Utf16LE:
        return startsWith(bytes, "\xFF\xFE") ? 2 : 0;
    case XmlEncoding::Utf16BE:
        return startsWith(bytes, "\xFE\xFF") ? 2 : 0;
    case XmlEncoding::Cp932:
        return 0;
    }
    return 0;
}

// The value of encoding="..." in a leading declaration; empty when there is none.
std::string declaredEncoding(std::string_view bytes) {
    if (!startsWith(bytes, "<?xml"))
        return {};
    size_t end = bytes.find("?>");
    if (end == std::string_view::npos || end > 4096)
        return {};
    std::string_view decl = bytes.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += 8;
    auto skipBlanks = [&] {
        while (at < decl.size() &&
               (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n'))
            ++at;
    };
    skipBlanks();
    if (at >= decl.size() || decl[at] != '=')
        return {};
    ++at;
    skipBlanks();
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\''))
        return {};
    char quote = decl[at++];
    size_t close = decl.find(quote, at);
    if (close == std::string_view::npos)
        return {};
    return std::string(decl.substr(at, close - at));
}

// ---- positions ----------------------------------------------------------------------------------

// Line and column (from 1, column in characters) of a byte offset in UTF-8 text.
void lineAndColumn(std::string_view utf8, size_t offset, size_t& line, size_t& column) {
    line = 1;
    column = 1;
    offset = std::min(offset, utf8.size());
    for (size_t i = 0; i < offset; ++i) {
        char c = utf8[i];
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

// The offset in the stored file of a byte offset in the UTF-8 text decoded from it.
size_t storedOffset(std::string_view utf8, size_t offset, XmlEncoding encoding, size_t bom) {
    if (encoding == XmlEncoding::Utf8)
        return bom + offset;
    size_t stored = bom;
    offset = std::min(offset, utf8.size());
    for (size_t i = 0; i < offset;) {
        auto c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (encoding == XmlEncoding::Cp932) {
            bool halfWidthKana = len == 3 && c == 0xEF &&
                                 ((static_cast<unsigned char>(utf8[i + 1]) == 0xBD &&
                                   static_cast<unsigned char>(utf8[i + 2]) >= 0xA1) ||
                                  static_cast<unsigned char>(utf8[i + 1]) == 0xBE);
            stored += len == 1 || halfWidthKana ? 1 : 2;
        } else {
            stored += len == 4 ? 4 : 2;
        }
        i += len;
    }
    return stored;
}

// Line and column of a byte offset in CP932 text.
void cp932LineAndColumn(std::string_view bytes, size_t offset, size_t& line, size_t& column) {
    line = 1;
    column = 1;
    for (size_t i = 0; i < offset && i < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            ++line;
            column = 1;
            ++i;
            continue;
        }
        ++column;
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        i += lead ? 2 : 1;
    }
}

const char* describe(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_out_of_memory:
        return "メモリが足りません";
    case pugi::status_unrecognized_tag:
        return "タグを読み取れません";
    case pugi::status_bad_pi:
        return "処理命令が正しくありません";
    case pugi::status_bad_comment:
        return "コメントが正しくありません";
    case pugi::status_bad_cdata:
        return "CDATA セクションが正しくありません";
    case pugi::status_bad_doctype:
        return "文書型宣言が正しくありません";
    case pugi::status_bad_pcdata:
        return "テキストが正しくありません";
    case pugi::status_bad_start_element:
        return "開始タグが正しくありません";
    case pugi::status_bad_attribute:
        return "属性が正しくありません";
    case pugi::status_bad_end_element:
        return "終了タグが正しくありません";
    case pugi::status_end_element_mismatch:
        return "開始タグと終了タグが対応していません";
    case pugi::status_no_document_element:
        return "ルート要素がありません";
    default:
        return "XML として読み取れません";
    }
}

// ---- UTF-16 -------------------------------------------------------------------------------------

// UTF-16 (after the BOM) to UTF-8 into out (room for 3 bytes per 2 input bytes). Returns the
// number of bytes written, or SIZE_MAX with *bad set to the offset of an odd byte or unpaired
// surrogate.
size_t utf16ToUtf8(std::string_view in, bool bigEndian, char* out, size_t* bad) {
    auto unit = [&](size_t i) -> uint32_t {
        auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    char* o = out;
    size_t i = 0;
    for (; i + 1 < in.size(); i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t lo = i + 3 < in.size() ? unit(i + 2) : 0;
            if (lo < 0xDC00 || lo > 0xDFFF) {
                *bad = i;
                return SIZE_MAX;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            *bad = i;
            return SIZE_MAX;
        }
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    if (i < in.size()) {
        *bad = i;
        return SIZE_MAX;
    }
    return static_cast<size_t>(o - out);
}

using TextBuffer = std::unique_ptr<char, XmlTextDeleter>;

// A buffer for a whole file or its decoded text, not zero-filled. Fresh memory costs a page fault
// per 4 KiB touched, which for a large management file costs more than decoding it; large buffers
// are therefore aligned for transparent huge pages where the system offers them.
TextBuffer allocateText(size_t size) {
    constexpr size_t huge = size_t(2) << 20;
#ifdef __linux__
    if (size >= huge) {
        size_t rounded = (size + huge - 1) & ~(huge - 1);
        if (void* p = std::aligned_alloc(huge, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE);
            return TextBuffer(static_cast<char*>(p));
        }
    }
#endif
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return TextBuffer(static_cast<char*>(p));
}

// Raw file bytes. The buffer of the last CP932 file read on this thread is kept for the next one,
// so reading many management files touches fresh memory only for their decoded text.
struct RawBuffer {
    TextBuffer data;
    size_t size = 0;
    size_t capacity = 0;
};

constexpr size_t kKeptScratch = size_t(64) << 20;
thread_local RawBuffer t_scratch;

RawBuffer takeScratch(size_t atLeast) {
    RawBuffer raw = std::move(t_scratch);
    t_scratch = RawBuffer();
    if (raw.capacity < atLeast) {
        raw.data = allocateText(atLeast);
        raw.capacity = atLeast;
    }
    raw.size = 0;
    return raw;
}

void returnScratch(RawBuffer raw) {
    if (raw.data && raw.capacity <= kKeptScratch)
        t_scratch = std::move(raw);
}

RawBuffer readRaw(const fs::path& path) {
    if (!fileExists(path))
        throw EFileNotFound(pathToUtf8(path));
#ifdef _WIN32
    FILE* f = _wfopen(path.c_str(), L"rb");
#else
    FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (!f)
        throw XmlLoadError(pathToUtf8(path), 1, 1, 0, "ファイルを開けません");
    std::error_code ec;
    size_t expected = static_cast<size_t>(fs::file_size(path, ec));
    if (ec)
        expected = 0;
    RawBuffer raw = takeScratch(expected + 1); // one more byte tells whether the file grew meanwhile
    for (;;) {
        size_t n = std::fread(raw.data.get() + raw.size, 1, raw.capacity - raw.size, f);
        raw.size += n;
        if (raw.size < raw.capacity)
            break;
        TextBuffer bigger = allocateText(raw.capacity * 2);
        std::memcpy(bigger.get(), raw.data.get(), raw.size);
        raw.data = std::move(bigger);
        raw.capacity *= 2;
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        throw XmlLoadError(pathToUtf8(path), 1, 1, raw.size, "ファイルを読み込めません");
    return raw;
}

} // namespace

XmlEncoding detectXmlEncoding(std::string_view bytes, const std::string& name) {
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        return XmlEncoding::Utf8;
    if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, std::string_view("<\0?\0", 4)))
        return XmlEncoding::Utf16LE;
    if (startsWith(bytes, "\xFE\xFF") || startsWith(bytes, std::string_view("\0<\0?", 4)))
        return XmlEncoding::Utf16BE;
    std::string label = toUpperAscii(declaredEncoding(bytes));
    if (label.empty())
        return firstInvalidUtf8(bytes) == std::string_view::npos ? XmlEncoding::Utf8 : XmlEncoding::Cp932;
    for (const char* sjis : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "WINDOWS-31J", "CP932", "MS932", "MS_KANJI",
                             "X-SJIS", "CSSHIFTJIS", "WINDOWS-932", "X-MS-CP932"})
        if (label == sjis)
            return XmlEncoding::Cp932;
    for (const char* utf8 : {"UTF-8", "UTF8", "US-ASCII", "ASCII"})
        if (label == utf8)
            return XmlEncoding::Utf8;
    throw XmlLoadError(name, 1, 1, 0, "対応していない文字コード \"" + declaredEncoding(bytes) + "\" です");
}

// Owns the decoding and parsing; friend of XmlFile.
class XmlLoader {
public:
    // `raw` holds the file's bytes; when they are UTF-8 already the buffer becomes the document's
    // text (parsed in place), otherwise it is decoded into a new one.
    // `original` is the caller's copy of the bytes, if any; it places a parse error when the bytes
    // themselves were parsed in place.
    static std::unique_ptr<XmlFile> load(RawBuffer raw, const std::string& name, fs::path path,
                                         std::optional<std::string_view> original = std::nullopt) {
        // The raw buffer goes back for reuse unless it became the document's text.
        struct GiveBack {
            RawBuffer& raw;
            ~GiveBack() { returnScratch(std::move(raw)); }
        } giveBack{raw};
        installXmlMemory();
        std::string_view bytes(raw.data.get(), raw.size);
        auto file = std::make_unique<XmlFile>();
        file->m_path = std::move(path);
        file->m_encoding = detectXmlEncoding(bytes, name);
        const size_t bom = bomLength(file->m_encoding, bytes);
        std::string_view body = bytes.substr(bom);

        char* text = nullptr;
        size_t textSize = 0;
        switch (file->m_encoding) {
        case XmlEncoding::Utf8: {
            // Malformed UTF-8 would reach the tree as garbage; refuse it where it starts.
            if (size_t bad = firstInvalidUtf8(body); bad != std::string_view::npos) {
                size_t line, column;
                lineAndColumn(body, bad, line, column);
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(body[bad]));
                throw XmlLoadError(name, line, column, bom + bad,
                                   std::string("UTF-8 として読めないバイト ") + hex + " があります");
            }
            text = raw.data.get() + bom;
            textSize = body.size();
            file->m_text = std::move(raw.data);
            break;
        }
        case XmlEncoding::Cp932: {
            file->m_text = allocateText(cp932ToUtf8Capacity(body.size()));
            size_t bad = 0;
            textSize = cp932ToUtf8Raw(body, file->m_text.get(), &bad);
            if (textSize == SIZE_MAX) {
                size_t line, column;
                cp932LineAndColumn(body, bad, line, column);
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(body[bad]));
                throw XmlLoadError(name, line, column, bad,
                                   std::string("Shift_JIS として読めないバイト ") + hex + " があります");
            }
            text = file->m_text.get();
            break;
        }
        case XmlEncoding::Utf16LE:
        case XmlEncoding::Utf16BE: {
            file->m_text = allocateText(body.size() / 2 * 3 + 4);
            size_t bad = 0;
            textSize = utf16ToUtf8(body, file->m_encoding == XmlEncoding::Utf16BE, file->m_text.get(), &bad);
            if (textSize == SIZE_MAX) {
                // Position from the characters decoded before the fault.
                std::vector<char> partial(bad / 2 * 3 + 4);
                size_t ignored = 0;
                size_t n = utf16ToUtf8(body.substr(0, bad), file->m_encoding == XmlEncoding::Utf16BE,
                                       partial.data(), &ignored);
                size_t line = 1, column = 1;
                if (n != SIZE_MAX)
                    lineAndColumn(std::string_view(partial.data(), n), n, line, column);
                throw XmlLoadError(name, line, column, bom + bad, "UTF-16 として読めない文字があります");
            }
            text = file->m_text.get();
            break;
        }
        }

        pugi::xml_parse_result result =
            file->m_doc.load_buffer_inplace(text, textSize, pugi::parse_default, pugi::encoding_utf8);
        if (!result) {
            // The in-place parse has rewritten the text before the error (line ends, references), so
            // the position is counted in the text as it was decoded.
            const std::optional<std::string> pristine =
                decodedAgain(file->m_encoding, body, original, file->m_path);
            std::string_view utf8 = pristine ? std::string_view(*pristine) : std::string_view(text, textSize);
            size_t offset = static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0));
            size_t line, column;
            lineAndColumn(utf8, offset, line, column);
            throw XmlLoadError(name, line, column, storedOffset(utf8, offset, file->m_encoding, bom),
                               describe(result.status));
        }
        return file;
    }

    // The UTF-8 text of `body` as the loader decoded it, for placing an error. UTF-8 bytes were parsed
    // in place, so they come from the caller's copy or, for a file, from the file once more.
    static std::optional<std::string> decodedAgain(XmlEncoding encoding, std::string_view body,
                                                   std::optional<std::string_view> original,
                                                   const fs::path& path) {
        std::string text;
        size_t bad = 0;
        switch (encoding) {
        case XmlEncoding::Utf8: {
            if (original)
                return std::string(original->substr(bomLength(encoding, *original)));
            try {
                RawBuffer again = readRaw(path);
                std::string_view bytes(again.data.get(), again.size);
                text.assign(bytes.substr(bomLength(encoding, bytes)));
                returnScratch(std::move(again));
            } catch (const VeritanError&) {
                // Gone since it was read: the position is then counted in the parsed text.
                return std::nullopt;
            }
            return text;
        }
        case XmlEncoding::Cp932:
            text.resize(cp932ToUtf8Capacity(body.size()));
            text.resize(cp932ToUtf8Raw(body, text.data(), &bad));
            return text;
        case XmlEncoding::Utf16LE:
        case XmlEncoding::Utf16BE:
            text.resize(body.size() / 2 * 3 + 4);
            text.resize(utf16ToUtf8(body, encoding == XmlEncoding::Utf16BE, text.data(), &bad));
            return text;
        }
        return text;
    }
};

std::unique_ptr<XmlFile> loadXmlBytes(std::string_view bytes, std::string name, fs::path path) {
    RawBuffer raw;
    raw.data = allocateText(bytes.size() + 1);
    raw.capacity = bytes.size() + 1;
    std::memcpy(raw.data.get(), bytes.data(), bytes.size());
    raw.size = bytes.size();
    return XmlLoader::load(std::move(raw), name, std::move(path), bytes);
}

std::unique_ptr<XmlFile> loadXmlString(std::string_view bytes, const std::string& name) {
    return loadXmlBytes(bytes, name, pathFromUtf8(name));
}

std::unique_ptr<XmlFile> loadXmlFile(const fs::path& path) {
    return XmlLoader::load(readRaw(path), pathToUtf8(path), path);
}

// ---- value helpers ------------------------------------------------------------------------------

namespace {

// The single text child of a text-only element, or null.
pugi::xml_node onlyText(pugi::xml_node node) {
    pugi::xml_node child = node.first_child();
    if (!child || child.next_sibling())
        return {};
    auto type = child.type();
    return type == pugi::node_pcdata || type == pugi::node_cdata ? child : pugi::xml_node();
}

pugi::xml_node childElement(pugi::xml_node node, const char* name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && std::strcmp(c.name(), name) == 0)
            return c;
    return {};
}

} // namespace

std::string AttrText(pugi::xml_node node, const char* name, std::string_view def) {
    pugi::xml_attribute a = node.attribute(name);
    return a ? std::string(a.value()) : std::string(def);
}

int AttrInt(pugi::xml_node node, const char* name, int def) {
    pugi::xml_attribute a = node.attribute(name);
    int v = def;
    return a && parseInt(a.value(), v) ? v : def;
}

bool AttrBool(pugi::xml_node node, const char* name, bool def) {
    return AttrInt(node, name, def ? 1 : 0) != 0;
}

std::string NodeText(pugi::xml_node node) {
    pugi::xml_node t = onlyText(node);
    return t ? std::string(t.value()) : std::string();
}

std::string ChildText(pugi::xml_node node, const char* name, std::string_view def) {
    pugi::xml_node t = onlyText(childElement(node, name));
    if (!t || !*t.value())
        return std::string(def);
    return t.value();
}

int ChildInt(pugi::xml_node node, const char* name, int def) {
    pugi::xml_node t = onlyText(childElement(node, name));
    int v = def;
    return t && parseInt(t.value(), v) ? v : def;
}

bool ChildBool(pugi::xml_node node, const char* name, bool def) {
    if (!node)
        return def;
    std::string text = NodeText(childElement(node, name));
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return def;
    return toUpperAscii(text) == "TRUE";
}

pugi::xml_node FindNodeDeep(pugi::xml_node node, const char* name) {
    if (!node)
        return {};
    if (pugi::xml_node direct = childElement(node, name))
        return direct;
    // Each frame walks the children of one element, descending into those that have children; an
    // element is checked for a direct match when it is entered, so the order is the recursive one.
    std::vector<pugi::xml_node> stack;
    stack.push_back(node.first_child());
    while (!stack.empty()) {
        pugi::xml_node& cursor = stack.back();
        if (!cursor) {
            stack.pop_back();
            continue;
        }
        pugi::xml_node current = cursor;
        cursor = cursor.next_sibling();
        if (current.type() != pugi::node_element || !current.first_child())
            continue;
        if (pugi::xml_node direct = childElement(current, name))
            return direct;
        stack.push_back(current.first_child());
    }
    return {};
}

std::string EscapeQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&apos;";
        else
            out += c;
    }
    return out;
}

std::string EscapeElementText(std::string_view line) {
    size_t gt = line.find('>');
    if (gt == std::string_view::npos)
        return std::string(line);
    size_t lt = line.find('<', gt + 1);
    if (lt == std::string_view::npos)
        return std::string(line);
    std::string out(line.substr(0, gt + 1));
    out += EscapeQuotes(line.substr(gt + 1, lt - gt - 1));
    out += line.substr(lt);
    return out;
}

void SaveEscapedLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        // A character that Shift_JIS cannot hold goes out as a character reference, which every XML
        // reader takes back as the character: the file loses nothing and the write never fails on it.
        bytes += utf8ToCp932Lossless(EscapeElementText(line));
        bytes += "\r\n";
    }
    if (!writeFileAtomically(path, bytes))
        throw VeritanError(pathToUtf8(path) + "に書き込めません。");
}

} // namespace veritan
