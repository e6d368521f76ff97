/*
 * Implements the text helpers on UTF-8 strings. Case folding touches only ASCII letters, so
 * multi-byte characters pass through unchanged and byte positions stay the same. Column counting
 * reads UTF-8 lead bytes for fixed-pitch layout, and the padding helpers build on it. Conversion
 * to and from the system code page goes through UTF-16 on Windows and is a plain copy elsewhere.
 */
#include "Text.h"

#include <cstdarg>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace hostprobe {

std::string trim(std::string_view s) {
    const char* ws = " \t\r\n";
    // An empty or all-blank input returns an empty string.
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> split(std::string_view s, char sep, bool keepEmpty) {
    std::vector<std::string> out;
    size_t start = 0;
    // The <= test lets the text after the last separator form a part, even when it is empty. With
    // keepEmpty, "a..b." gives a, "", b, ""; without it, a and b. An empty text gives one empty
    // part only with keepEmpty.
    while (start <= s.size()) {
        auto pos = s.find(sep, start);
        if (pos == std::string_view::npos)
            pos = s.size();
        auto part = s.substr(start, pos - start);
        if (keepEmpty || !part.empty())
            out.emplace_back(part);
        start = pos + 1;
    }
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += sep;
        out += parts[i];
    }
    return out;
}

static char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
static char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string toUpperAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = upperAscii(c);
    return out;
}

std::string toLowerAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = lowerAscii(c);
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool istartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool iendsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

std::string ireplaceFirst(std::string_view s, std::string_view what, std::string_view by) {
    // Lowering keeps every byte in place, so a position found in the lowered copy is also the
    // position in s.
    const auto ls = toLowerAscii(s);
    const auto pos = ls.find(toLowerAscii(what));
    if (what.empty() || pos == std::string::npos)
        return std::string(s);
    return std::string(s.substr(0, pos)) + std::string(by) + std::string(s.substr(pos + what.size()));
}

bool wildcardMatch(std::string_view p, std::string_view n) {
    // star is the pattern position of the last '*', and mark is how far into the name that star
    // reaches. On a mismatch the star takes one more character and matching resumes after it.
    // Trace of "*.txt" against "a.txt": the star is stored, '.' fails against 'a', the star then
    // covers 'a', and ".txt" matches.
    size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || lowerAscii(p[pi]) == lowerAscii(n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // A trailing '*' may match nothing, so "a*" accepts "a".
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

std::string pathJoin(std::string_view folder, std::string_view name) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.remove_suffix(1);
    while (!name.empty() && (name.front() == '\\' || name.front() == '/'))
        name.remove_prefix(1);
    if (folder.empty())
        return std::string(name);
    if (name.empty())
        return std::string(folder);
    return std::string(folder) + "\\" + std::string(name);
}

std::string parentFolder(std::string_view path) {
    const auto pos = path.find_last_of("\\/");
    // Without a separator the parent is empty, while fileNameOf returns the whole path.
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos));
}

std::string fileNameOf(std::string_view path) {
    const auto pos = path.find_last_of("\\/");
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The first vsnprintf consumes ap, so a copy is kept for the second pass that writes the text.
    // The size + 1 lets vsnprintf put its terminating zero in the string's own terminator slot. A
    // negative count from a formatting error gives an empty string.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, fmt, ap2);
    va_end(ap2);
    return out;
}

int displayWidth(std::string_view s) {
    int width = 0;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The length comes from the lead byte: 110xxxxx means two bytes, 1110xxxx three, and
        // anything else at or above 0x80 four.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (c < 0x80) {
            width += 1;
        } else if (len == 3 && i + 2 < s.size()) {
            const unsigned cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                                (static_cast<unsigned char>(s[i + 2]) & 0x3F);
            // Only three-byte characters are decoded, to find half-width katakana U+FF61 to
            // U+FF9F, which count 1. For example EF BD B1 gives U+FF71 and width 1. A three-byte
            // sequence cut off at the end counts 2.
            width += (cp >= 0xFF61 && cp <= 0xFF9F) ? 1 : 2;
        } else {
            width += 2;
        }
        i += len;
    }
    return width;
}

std::string padRight(std::string_view s, int columns) {
    const int w = displayWidth(s);
    return std::string(s) + std::string(w < columns ? size_t(columns - w) : 0, ' ');
}

std::string padLeft(std::string_view s, int columns) {
    const int w = displayWidth(s);
    return std::string(w < columns ? size_t(columns - w) : 0, ' ') + std::string(s);
}

std::string centre(std::string_view s, int columns) {
    const int w = displayWidth(s);
    const int spare = w < columns ? columns - w : 0;
    // Odd spare space goes to the right, so "ab" centred in 5 columns gets one space before and
    // two after. Text wider than the columns is returned unpadded.
    return std::string(size_t(spare / 2), ' ') + std::string(s) + std::string(size_t(spare - spare / 2), ' ');
}

#ifdef _WIN32
static std::string convert(std::string_view s, UINT from, UINT to) {
    if (s.empty())
        return {};
    // Each direction takes two passes: the first call sizes the buffer and the second fills it.
    const int wn = MultiByteToWideChar(from, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(wn), L'\0');
    MultiByteToWideChar(from, 0, s.data(), int(s.size()), w.data(), wn);
    const int n = WideCharToMultiByte(to, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(to, 0, w.data(), wn, out.data(), n, nullptr, nullptr);
    return out;
}

std::string fromSystem(const char* s) {
    return s ? convert(s, CP_ACP, CP_UTF8) : std::string();
}
std::string toSystem(std::string_view utf8) {
    return convert(utf8, CP_UTF8, CP_ACP);
}
#else
std::string fromSystem(const char* s) {
    return s ? std::string(s) : std::string();
}
std::string toSystem(std::string_view utf8) {
    return std::string(utf8);
}
#endif

} // namespace hostprobe
