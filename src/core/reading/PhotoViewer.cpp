/*
 * Implements the viewer rules. LocateViewer searches candidate folders through fileIn, and
 * ViewerFileName and IsOwnViewer classify the program it finds. RequiredViewerVersion,
 * LeadingVersion and VersionMeets decide whether an installed version is enough.
 * MissingPhotoMessage builds the prompt text. The functions share no state.
 */
#include "reading/PhotoViewer.h"

#include "base/PathResolver.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <system_error>

namespace veritan {

namespace fs = std::filesystem;

namespace {

// An empty or non-directory folder yields nothing, so no resolver is built on it.
std::optional<fs::path> fileIn(const fs::path& folder, const char* name) {
    if (folder.empty())
        return std::nullopt;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    PathResolver resolver(folder);
    if (!resolver.fileExists(name))
        return std::nullopt;
    return resolver.resolve(name);
}

// Folds case for ASCII only; bytes outside A-Z, multibyte text included, must match exactly.
bool sameName(const std::string& a, const char* b) {
    const std::string_view bv(b);
    if (a.size() != bv.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(bv[i]))
            return false;
    }
    return true;
}

} // namespace

fs::path LocateViewer(const TViewerSearch& search) {
    // A copy on the data root itself wins at once, with no fixed-drive check.
    for (const char* name : kViewerFileNames)
        if (auto onRoot = fileIn(search.DataRoot, name))
            return *onRoot;

    const fs::path candidates[] = {search.DataRoot, search.LastInsFolder, search.ProgramFolder, search.InsFolder};
    for (const char* name : kViewerFileNames) {
        std::optional<fs::path> best;
        fs::file_time_type bestTime{};
        for (const fs::path& folder : candidates) {
            auto file = fileIn(folder, name);
            if (!file || (search.OnFixedDrive && !search.OnFixedDrive(*file)))
                continue;
            std::error_code ec;
            // Times are floored to whole seconds, so copies less than a second apart tie, and with
            // the strict > the earlier candidate folder wins. A file whose time cannot be read is
            // skipped.
            const auto time = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(*file, ec));
            if (ec)
                continue;
            if (!best || time > bestTime) {
                best = file;
                bestTime = time;
            }
        }
        // The second name is tried only when the first name was found in no acceptable folder, so
        // an older copy of the first name beats a newer copy of the second.
        if (best)
            return *best;
    }
    std::error_code ec;
    const fs::path own = search.ProgramFolder / kOwnViewerName;
    if (!search.ProgramFolder.empty() && fs::is_regular_file(own, ec))
        return own;
    return {};
}

bool IsOwnViewer(const fs::path& viewer) {
    return viewer.filename() == kOwnViewerName;
}

std::string ViewerFileName(const fs::path& viewer) {
    const std::string name = viewer.filename().string();
    for (const char* known : kViewerFileNames)
        if (sameName(name, known))
            return name;
    // Returns the name as spelled on disk, not as written in kViewerFileNames.
    return IsOwnViewer(viewer) ? name : std::string();
}

double RequiredViewerVersion(const TBooks& books) {
    for (const auto& book : books) {
        const int kind = book->Kind;
        // The first book whose Kind is one of the five listed decides; books of other kinds are
        // skipped, and when none matches the result is 6.0.
        if (kind == 12 || kind == 13)
            return 4.7;
        if (kind == 28 || kind == 29 || kind == 32)
            return 6.0;
    }
    return 6.0;
}

double LeadingVersion(std::string_view text) {
    std::size_t end = 0;
    bool dot = false;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || (text[end] == '.' && !dot))) {
        dot = dot || text[end] == '.';
        ++end;
    }
    double value = 0;
    if (end == 0 || std::from_chars(text.data(), text.data() + end, value).ec != std::errc())
        return 0;
    return value;
}

bool VersionMeets(double version, double required) {
    // The tolerance absorbs rounding: 4.695 against 4.7 differs by 0.005 and counts as met.
    return version >= required || std::fabs(version - required) < 0.01;
}

std::string MissingPhotoMessage(const std::vector<int>& photoMedia) {
    if (photoMedia.empty())
        return "PHOTO.XMLがありません。";
    // Several media are joined with ", ", e.g. {2, 3} lists "2, 3" before the closing sentence.
    std::string text = "現在のメディアに 'PHOTO.XML' がありません。\r\n\r\n" + std::to_string(photoMedia.front());
    if (photoMedia.size() == 1)
        return text + "枚目のメディアを挿入し更新を行ってください。";
    for (std::size_t i = 1; i < photoMedia.size(); ++i)
        text += ", " + std::to_string(photoMedia[i]);
    return text + "枚目のいずれかのメディアを挿入し更新を行ってください。";
}

} // namespace veritan
