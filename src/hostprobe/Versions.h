#pragma once
// Version numbers as the survey and the installers compare them.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hostprobe {

// A file's version resource: major, minor, build (release) and revision (build), compared in that order.
struct FileVersion {
    unsigned major = 0, minor = 0, build = 0, revision = 0;
    auto operator<=>(const FileVersion&) const = default;
    std::string text() const;
};

// "1.2.3.4" -> FileVersion; missing parts count as 0; nullopt when a part is not a number.
std::optional<FileVersion> parseFileVersion(std::string_view text);

// Registry version strings compared part by part as integers from the left, a missing part counting as 0.
// False when either side has a part that is not a number (the comparison fails).
bool versionAtLeast(std::string_view version, std::string_view minimum);

// Up to four numbers of a "." separated text; parts that are missing or not numbers give 0.
std::array<unsigned, 4> versionNumbers(std::string_view text);

} // namespace hostprobe
