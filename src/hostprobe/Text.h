#pragma once
// Small text helpers of the library. Inside, all text is UTF-8; the exports convert from and to the
// system code page at the edge (see fromSystem / toSystem).
#include <string>
#include <string_view>
#include <vector>

namespace hostprobe {

std::string trim(std::string_view s);
std::vector<std::string> split(std::string_view s, char sep, bool keepEmpty = false);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string toUpperAscii(std::string_view s);
std::string toLowerAscii(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool istartsWith(std::string_view s, std::string_view prefix);
bool iendsWith(std::string_view s, std::string_view suffix);
// Replaces the first occurrence of `what` (ASCII letters compared without case); unchanged when absent.
std::string ireplaceFirst(std::string_view s, std::string_view what, std::string_view by);
// `*` and `?` wildcards, ASCII letters compared without case (file-system names).
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Joins Windows path parts with exactly one backslash between them.
std::string pathJoin(std::string_view folder, std::string_view name);
std::string parentFolder(std::string_view path);
std::string fileNameOf(std::string_view path);

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Columns a text takes in a fixed-pitch font: one per ASCII or half-width katakana character, two for
// every other character (the width of its double-byte code).
int displayWidth(std::string_view utf8);
std::string padRight(std::string_view s, int columns);
std::string padLeft(std::string_view s, int columns);
std::string centre(std::string_view s, int columns);

// The system code page of the platform <-> UTF-8. On Windows this goes through the platform API; on
// other systems the system code page is UTF-8 itself.
std::string fromSystem(const char* s);
std::string toSystem(std::string_view utf8);

} // namespace hostprobe
