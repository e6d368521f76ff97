#pragma once
// Turns the paths of the entity tree ("PHOTO\PIC\P0000001.JPG", "PHOTO\PIC\": relative to the data
// root, '\' between names) into native paths. Discs are usually named in capitals and copies in
// lower case, so each component is matched without regard to ASCII case. Every directory is listed
// once and the listing kept, because a deliverable can hold tens of thousands of files.
//
// A name taken from a management file must never reach outside the data root: absolute paths
// ("\x", "/x", "\\server\x"), drive letters ("C:x") and ".." components resolve to no path.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

class PathResolver {
public:
    struct Entry {
        std::string name; // as on disc
        bool isFolder = false;
        bool isLink = false; // a symbolic link: followed only while it stays below the data root
    };

    explicit PathResolver(std::filesystem::path dataRoot);

    const std::filesystem::path& dataRoot() const { return m_root; }

    // The native path of an existing file or folder; nullopt when it does not exist or the path is
    // refused. A trailing '\' (or '/') asks for a folder. The empty path is the data root itself.
    // Both '\' and '/' separate names; "." components are skipped.
    std::optional<std::filesystem::path> resolve(std::string_view treePath) const;

    // An existing file (not a folder) / an existing folder. Never throw.
    bool fileExists(std::string_view treePath) const;
    bool folderExists(std::string_view treePath) const;

    // Names in the folder as on disc (files and folders), in a stable order; empty when the folder
    // does not exist or is refused.
    std::vector<std::string> listFolder(std::string_view treePath) const;
    // The same with the kind of each entry.
    std::vector<Entry> entries(std::string_view treePath) const;

    // Drops the listing cache (between media, or after this program wrote into the data root).
    void reset();

private:
    struct Listing {
        std::vector<Entry> entries;      // sorted by name as on disc
        std::vector<std::string> folded; // upper-cased names, same order
    };
    const Listing* listingOf(const std::filesystem::path& dir) const; // caller holds m_mutex
    bool staysBelowRoot(const std::filesystem::path& path) const;
    std::optional<std::filesystem::path> resolveLocked(std::string_view treePath, bool* isFolder) const;

    std::filesystem::path m_root;
    mutable std::filesystem::path m_canonicalRoot; // resolved on the first link met
    mutable std::mutex m_mutex;
    mutable std::map<std::string, Listing, std::less<>> m_cache;
};

// Splits a tree path into its names. False when the path is refused (absolute, drive letter, "..",
// a ':' anywhere). "." and empty names are dropped. *trailing tells whether it ended with a separator.
// As on Windows, the last name loses its trailing blanks and dots unless the path ends with a separator.
bool splitTreePath(std::string_view treePath, std::vector<std::string_view>& names, bool* trailing = nullptr);

// root + treePath without case matching; an empty path when the tree path is refused.
std::filesystem::path nativePath(const std::filesystem::path& root, std::string_view treePath);

} // namespace veritan
