/*
 * Wraps a C stdio file for binary reads at absolute offsets. The size is taken once at open so
 * reads past the end are refused before seeking.
 */
#include "thumbnails/ImageIo.h"

namespace veritan {

InputFile::~InputFile() {
    if (m_file)
        std::fclose(m_file);
}

bool InputFile::open(const std::filesystem::path& path) {
    // Reopening closes the previous file first, so one object never holds two handles.
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
#ifdef _WIN32
    m_file = _wfopen(path.c_str(), L"rb");
#else
    m_file = std::fopen(path.c_str(), "rb");
#endif
    if (!m_file)
        return false;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    m_size = ec ? -1 : static_cast<std::int64_t>(bytes);
    return true;
}

bool InputFile::readAt(std::int64_t offset, void* buffer, std::size_t n) {
    if (!m_file || offset < 0)
        return false;
    // With a known size of 100, a read of 10 at offset 95 fails here. When the size is unknown,
    // the short fread below decides.
    if (m_size >= 0 && (offset > m_size || static_cast<std::uint64_t>(m_size - offset) < n))
        return false;
#ifdef _WIN32
    if (_fseeki64(m_file, offset, SEEK_SET) != 0)
        return false;
#else
    if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
#endif
    return std::fread(buffer, 1, n, m_file) == n;
}

} // namespace veritan
