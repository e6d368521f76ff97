/*
 * Keeps a search box's history in memory and in a file: SetFolder and SetFileName each reload the
 * file once the path is complete, and Add changes the list and saves it. Reading accepts UTF-8
 * with a byte-order mark or Shift_JIS; writing is always Shift_JIS with CR LF, replacing the file
 * in one atomic write.
 */
#include "relations/SearchHistory.h"

#include "base/FileUtil.h"
#include "base/Text.h"

#include <algorithm>
#include <system_error>

namespace veritan {

namespace {

// Letter case folded for comparing entries: ASCII and full-width Latin letters.
std::string folded(std::string_view text) {
    // ASCII letters are upper-cased first; then, for example, the bytes EF BD 81 become EF BC A1,
    // and i skips the two bytes just rewritten.
    std::string out = toUpperAscii(text);
    for (std::size_t i = 0; i + 2 < out.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(out[i]);
        const auto b1 = static_cast<unsigned char>(out[i + 1]);
        const auto b2 = static_cast<unsigned char>(out[i + 2]);
        if (b0 == 0xEF && b1 == 0xBD && b2 >= 0x81 && b2 <= 0x9A) { // U+FF41-U+FF5A to U+FF21-U+FF3A
            out[i + 1] = static_cast<char>(0xBC);
            out[i + 2] = static_cast<char>(b2 + 0x20);
            i += 2;
        }
    }
    return out;
}

// An empty text is blank too, as is one made only of spaces and control bytes.
bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

} // namespace

void TSearchHistory::SetFolder(const std::filesystem::path& folder) {
    m_folder = folder;
    // Errors from creating the folder are dropped; save checks that the folder exists before
    // writing.
    if (!folderExists(folder)) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec); // without the folder the list is just not kept
    }
    load();
}

void TSearchHistory::SetFileName(const std::string& fileName) {
    m_fileName = fileName;
    load();
}

std::filesystem::path TSearchHistory::FilePath() const {
    if (m_folder.empty() || m_fileName.empty())
        return {};
    return m_folder / pathFromUtf8(m_fileName);
}

bool TSearchHistory::Add(const std::string& text) {
    if (isBlank(text))
        return false;
    const std::string key = folded(text);
    // The new text replaces an entry differing only in letter case, and its own spelling is kept.
    std::erase_if(m_items, [&](const std::string& item) { return folded(item) == key; });
    m_items.insert(m_items.begin(), text);
    // With MaxCount 10, an eleventh entry drops the oldest one.
    if (m_items.size() > m_maxCount)
        m_items.resize(m_maxCount);
    save();
    return true;
}

void TSearchHistory::load() {
    const std::filesystem::path path = FilePath();
    if (path.empty() || !fileExists(path))
        return;
    std::string bytes;
    try {
        bytes = readFile(path);
    } catch (const VeritanError&) {
        return; // an unreadable history only means nothing is offered
    }
    std::string text;
    // Text that is neither UTF-8 with a byte-order mark nor convertible from Shift_JIS leaves the
    // list as it was.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        text = bytes.substr(3);
    else if (!tryCp932ToUtf8(bytes, text, nullptr))
        return;
    std::vector<std::string> items;
    std::size_t start = 0;
    // CR, LF and CR LF each end a line: "a\r\n\r\nb" yields "a" and "b", since the empty line is
    // blank; lines beyond MaxCount are ignored.
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!isBlank(line) && items.size() < m_maxCount)
            items.push_back(std::move(line));
        start = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++start;
    }
    m_items = std::move(items);
}

// Nothing is written until the folder exists and both folder and file name are set.
void TSearchHistory::save() const {
    if (m_folder.empty() || !folderExists(m_folder))
        return;
    const std::filesystem::path path = FilePath();
    if (path.empty())
        return;
    std::string text;
    for (const std::string& item : m_items)
        text += item + "\r\n";
    // Characters without a Shift_JIS form become '?' here: the entry stays usable in this session.
    writeFileAtomically(path, utf8ToCp932(text));
}

} // namespace veritan
