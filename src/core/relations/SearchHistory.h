#pragma once
// The remembered texts of a search box: most recent first, no two equal without regard to letter case,
// at most MaxCount. Kept in a plain text file (one entry per line, Shift_JIS, CR LF) in the per-user
// work root, e.g. "SearchHistory.dat" for file names and "SearchInfo.dat" for keywords.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

inline constexpr const char* kFileNameHistoryFile = "SearchHistory.dat";
inline constexpr const char* kKeywordHistoryFile = "SearchInfo.dat";

class TSearchHistory {
public:
    explicit TSearchHistory(std::size_t maxCount = 10) : m_maxCount(maxCount) {}

    std::size_t MaxCount() const { return m_maxCount; }
    const std::vector<std::string>& Items() const { return m_items; }

    // Creates the folder when it is missing, then loads the history file when it exists.
    void SetFolder(const std::filesystem::path& folder);
    // Loads the history file when it exists.
    void SetFileName(const std::string& fileName);

    // The box lost the focus with text: unless the text is blank, an entry equal to it (letter case
    // ignored) is removed, the text goes to the top, entries beyond MaxCount are dropped and the list is
    // saved when the folder exists. Returns whether the list changed.
    bool Add(const std::string& text);

    // The history file's path; empty until both folder and file name are set.
    std::filesystem::path FilePath() const;

private:
    void load();
    void save() const;

    std::size_t m_maxCount;
    std::filesystem::path m_folder;
    std::string m_fileName;
    std::vector<std::string> m_items;
};

} // namespace veritan
