#pragma once
// Locating the shipped data files of the ordering-organisation and standard folders.

#include <string>
#include <string_view>

namespace veritan {

// The folder with a trailing delimiter ('/' unless it already ends with '/' or '\'); empty stays empty.
std::string withTrailingDelimiter(std::string folder);

// folder + name, where the name is matched without regard to case (data folders copied from a
// disc or written on another system often differ in case). When no such file exists the plain
// folder + name is returned, so a later failure names the expected path. A name that would leave
// the folder (separators, "..") is not matched and comes back as it is, for the same reason.
std::string locateDataFile(const std::string& folder, std::string_view name);

} // namespace veritan
