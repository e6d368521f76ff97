/*
 * Resolves tree paths against the data root one name at a time, matching each name
 * case-insensitively in a cached, sorted listing of its folder. splitTreePath first validates and
 * splits the path, refusing forms that would leave the root. resolveLocked then walks the
 * listings, checks symbolic links against the canonical root and reports whether the result is a
 * folder. Every public query reaches the shared mutable cache under the one mutex, and reset
 * empties the cache so changes on disk are seen again.
 */
#include "base/PathResolver.h"

#include "base/FileUtil.h"
#include "base/Text.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace veritan {

// Example: "PHOTO\PIC\P0000001.JPG. " gives PHOTO, PIC and P0000001.JPG; "a\..\b" and "C:x" are
// refused; the empty path gives no names and true.
bool splitTreePath(std::string_view treePath, std::vector<std::string_view>& names, bool* trailing) {
    names.clear();
    if (trailing)
        *trailing = false;
    if (treePath.empty())
        return true;
    // A leading separator makes the path absolute ("\x", "/x") or a network path ("\\server").
    if (treePath.front() == '\\' || treePath.front() == '/')
        return false;
    if (trailing)
        *trailing = treePath.back() == '\\' || treePath.back() == '/';
    size_t start = 0;
    // Using <= means a path ending in a separator yields one final empty name, which is then
    // skipped.
    while (start <= treePath.size()) {
        size_t end = treePath.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = treePath.size();
        std::string_view name = treePath.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        // "C:" (drive), "C:x" (drive-relative), "name:stream", and names of dots only: Windows reads
        // "..." and ". ." as the parent or the folder itself.
        if (name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos)
            return false;
        if (name.find_first_not_of(". ") == std::string_view::npos)
            return false;
        names.push_back(name);
    }
    // Windows drops the trailing blanks and dots of a path's last name ("P0000001.JPG " opens
    // P0000001.JPG), and management files are written and checked there.
    if (!names.empty() && !(treePath.back() == '\\' || treePath.back() == '/')) {
        std::string_view& last = names.back();
        // A name made only of dots and blanks was refused above, so this trim always leaves at
        // least one character.
        last = last.substr(0, last.find_last_not_of(". ") + 1);
    }
    return true;
}

// Unlike PathResolver::resolve, this does no listing or case matching: the names are appended as
// written, and the result may not exist.
fs::path nativePath(const fs::path& root, std::string_view treePath) {
    std::vector<std::string_view> names;
    if (!splitTreePath(treePath, names))
        return {};
    fs::path p = root;
    for (auto name : names)
        p /= pathFromUtf8(name);
    return p;
}

PathResolver::PathResolver(fs::path dataRoot) : m_root(std::move(dataRoot)) {}

// Each folder is listed once per native path. The returned address stays valid until reset,
// because std::map never moves its nodes.
const PathResolver::Listing* PathResolver::listingOf(const fs::path& dir) const {
    const auto& key = dir.native();
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return &it->second;

    Listing listing;
    std::error_code ec;
    // An unreadable folder gives an empty listing that is still cached, so every name below it
    // fails to resolve.
    for (fs::directory_iterator d(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && d != end; d.increment(ec)) {
        std::error_code typeEc;
        // An entry whose type cannot be read counts as a file; is_directory follows links, so a
        // link to a folder is listed as a folder.
        bool isFolder = d->is_directory(typeEc);
        std::error_code linkEc;
        bool isLink = d->is_symlink(linkEc) && !linkEc;
        listing.entries.push_back({pathToUtf8(d->path().filename()), isFolder && !typeEc, isLink});
    }
    // Sorted by the upper-cased name, then by the name itself, so that a case-insensitive lookup
    // is a binary search and names differing only in case come in a fixed order.
    std::vector<std::pair<std::string, size_t>> order;
    order.reserve(listing.entries.size());
    for (size_t i = 0; i < listing.entries.size(); ++i)
        order.emplace_back(toUpperAscii(listing.entries[i].name), i);
    // Example: "b", "A", "a" sort as "A", "a", "b": equal upper-cased keys fall back to raw byte
    // order, where capitals come first.
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return listing.entries[a.second].name < listing.entries[b.second].name;
    });
    Listing sorted;
    sorted.entries.reserve(order.size());
    sorted.folded.reserve(order.size());
    for (auto& [folded, index] : order) {
        sorted.entries.push_back(std::move(listing.entries[index]));
        sorted.folded.push_back(std::move(folded));
    }
    return &m_cache.emplace(key, std::move(sorted)).first->second;
}

// weakly_canonical resolves existing links, so the link's real target is compared with the root's
// real path. The root is canonicalised once and then kept.
bool PathResolver::staysBelowRoot(const fs::path& path) const {
    std::error_code ec;
    if (m_canonicalRoot.empty()) {
        m_canonicalRoot = fs::weakly_canonical(m_root, ec);
        if (ec)
            return false;
    }
    fs::path target = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    auto rel = target.lexically_relative(m_canonicalRoot);
    // An empty relative path (a different root) or one starting with ".." lies outside; the root
    // itself gives "." and is accepted.
    return !rel.empty() && *rel.begin() != "..";
}

std::optional<fs::path> PathResolver::resolveLocked(std::string_view treePath, bool* isFolder) const {
    std::vector<std::string_view> names;
    bool trailing = false;
    if (!splitTreePath(treePath, names, &trailing))
        return std::nullopt;
    fs::path current = m_root;
    bool currentIsFolder = true;
    // The empty path means the root, which must exist as a folder; deeper paths are checked level
    // by level through the listings.
    if (names.empty()) {
        std::error_code ec;
        if (!fs::is_directory(m_root, ec))
            return std::nullopt;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // A file in the middle of the path ends the walk.
        if (!currentIsFolder)
            return std::nullopt;
        const Listing* listing = listingOf(current);
        const std::string key = toUpperAscii(names[i]);
        // A binary search over the upper-cased names finds the first entry with this name in any
        // case.
        auto first = std::lower_bound(listing->folded.begin(), listing->folded.end(), key);
        if (first == listing->folded.end() || *first != key)
            return std::nullopt;
        size_t pick = static_cast<size_t>(first - listing->folded.begin());
        // Several names that differ only in case (possible off Windows): the exact one wins.
        for (size_t k = pick; k < listing->folded.size() && listing->folded[k] == key; ++k)
            if (listing->entries[k].name == names[i]) {
                pick = k;
                break;
            }
        const Entry& entry = listing->entries[pick];
        current /= pathFromUtf8(entry.name);
        currentIsFolder = entry.isFolder;
        // A link on the medium must not lead out of the deliverable.
        if (entry.isLink && !staysBelowRoot(current))
            return std::nullopt;
    }
    // A trailing separator demands a folder, so "PIC\P0000001.JPG\" fails.
    if (trailing && !currentIsFolder)
        return std::nullopt;
    if (isFolder)
        *isFolder = currentIsFolder;
    return current;
}

std::optional<fs::path> PathResolver::resolve(std::string_view treePath) const {
    std::lock_guard lock(m_mutex);
    return resolveLocked(treePath, nullptr);
}

bool PathResolver::fileExists(std::string_view treePath) const {
    std::lock_guard lock(m_mutex);
    bool isFolder = false;
    return resolveLocked(treePath, &isFolder) && !isFolder;
}

bool PathResolver::folderExists(std::string_view treePath) const {
    std::lock_guard lock(m_mutex);
    bool isFolder = false;
    return resolveLocked(treePath, &isFolder) && isFolder;
}

std::vector<PathResolver::Entry> PathResolver::entries(std::string_view treePath) const {
    std::lock_guard lock(m_mutex);
    bool isFolder = false;
    auto dir = resolveLocked(treePath, &isFolder);
    if (!dir || !isFolder)
        return {};
    // Returns a copy of the cached entries, so callers can keep it after reset.
    return listingOf(*dir)->entries;
}

std::vector<std::string> PathResolver::listFolder(std::string_view treePath) const {
    std::vector<std::string> names;
    for (auto& e : entries(treePath))
        names.push_back(std::move(e.name));
    return names;
}

void PathResolver::reset() {
    std::lock_guard lock(m_mutex);
    // Later lookups list their folders afresh from disk.
    m_cache.clear();
}

} // namespace veritan
