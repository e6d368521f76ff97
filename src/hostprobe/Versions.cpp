/*
 * Parses dotted version text into unsigned parts. A blank part counts as 0, and any other content
 * that is not digits fails the whole text. File versions are built from those parts, and versions
 * are compared part by part.
 */
#include "Versions.h"

#include "Text.h"

#include <charconv>
#include <vector>

namespace hostprobe {

std::string FileVersion::text() const {
    return format("%u.%u.%u.%u", major, minor, build, revision);
}

static std::optional<unsigned> number(std::string_view s) {
    const auto t = trim(s);
    unsigned value = 0;
    // A blank part is 0, so "1..2" reads as 1, 0, 2. Trailing characters, or a value too large for
    // unsigned, give nullopt.
    if (t.empty())
        return 0u;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || ptr != t.data() + t.size())
        return std::nullopt;
    return value;
}

static std::optional<std::vector<unsigned>> numbers(std::string_view text) {
    std::vector<unsigned> out;
    for (const auto& part : split(text, '.', true)) {
        const auto n = number(part);
        if (!n)
            return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

std::optional<FileVersion> parseFileVersion(std::string_view text) {
    const auto parts = numbers(text);
    if (!parts || parts->size() > 4)
        return std::nullopt;
    unsigned v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < parts->size(); ++i)
        v[i] = (*parts)[i];
    return FileVersion{v[0], v[1], v[2], v[3]};
}

bool versionAtLeast(std::string_view version, std::string_view minimum) {
    const auto a = numbers(version);
    const auto b = numbers(minimum);
    if (!a || !b)
        return false;
    // The shorter side is padded with zeros. "4.0.30319" against "4.0" compares 4=4, then 0=0,
    // then 30319>0, so the result is true; equal versions also give true.
    const size_t n = std::max(a->size(), b->size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned x = i < a->size() ? (*a)[i] : 0;
        const unsigned y = i < b->size() ? (*b)[i] : 0;
        if (x != y)
            return x > y;
    }
    return true;
}

std::array<unsigned, 4> versionNumbers(std::string_view text) {
    std::array<unsigned, 4> out{0, 0, 0, 0};
    const auto parts = split(text, '.', true);
    // Bad parts become 0 and parts after the fourth are ignored, so this never fails.
    for (size_t i = 0; i < parts.size() && i < 4; ++i)
        out[i] = number(parts[i]).value_or(0);
    return out;
}

} // namespace hostprobe
