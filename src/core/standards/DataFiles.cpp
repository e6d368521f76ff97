/*
 * Builds data-file paths: the folder gets a trailing delimiter, and the name is looked up under it
 * through PathResolver, with plain concatenation as the fallback.
 */
#include "standards/DataFiles.h"

#include "base/PathResolver.h"

namespace veritan {

std::string withTrailingDelimiter(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

std::string locateDataFile(const std::string& folder, std::string_view name) {
    const std::string base = withTrailingDelimiter(folder);
    const std::string plain = base + std::string(name);
    // An empty folder or name, a separator, a colon or ".." skips the lookup and returns the plain
    // join.
    if (base.empty() || name.empty() || name.find_first_of("/\\:") != std::string_view::npos || name == "..")
        return plain;
    PathResolver resolver(base);
    if (auto found = resolver.resolve(name); found && resolver.fileExists(name))
        return found->string();
    return plain;
}

} // namespace veritan
