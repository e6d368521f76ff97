#pragma once
// A scratch folder for one test, deleted afterwards, with helpers that write files in Shift_JIS
// the way discs hold them.

#include "base/FileUtil.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace veritan::testing {

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("veritan-base-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { removeTree(m_path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes raw bytes at a relative path ('/' between names), creating folders.
    std::filesystem::path writeBytes(const std::string& relative, std::string_view bytes) const {
        auto p = m_path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    // Writes UTF-8 text encoded as CP932.
    std::filesystem::path writeSjis(const std::string& relative, std::string_view utf8) const {
        return writeBytes(relative, utf8ToCp932(utf8));
    }
    std::filesystem::path makeFolder(const std::string& relative) const {
        auto p = m_path / relative;
        std::filesystem::create_directories(p);
        return p;
    }

private:
    std::filesystem::path m_path;
};

} // namespace veritan::testing
