#pragma once
// File-system helpers used throughout the core. Paths are native std::filesystem paths.

#include <filesystem>
#include <string>
#include <string_view>

namespace veritan {

// A path as UTF-8 text (for messages and the tree) and back. Native narrow paths are UTF-8 here.
std::string pathToUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view utf8);

// True for an existing file (not a folder). Never throws and never prompts: an empty removable
// drive or an unreadable path answers false.
bool fileExists(const std::filesystem::path& path);

// True for an existing folder. Never throws.
bool folderExists(const std::filesystem::path& path);

// Copies `from` over `to`. When the copy is refused for lack of access, makes the target writable,
// deletes it and tries once more. False when the copy failed (the source is never touched).
bool copyFileOverwrite(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes a folder with everything in it (or a single file). Failures are ignored; never throws.
void removeTree(const std::filesystem::path& path);

// `base` when nothing of that name exists; otherwise base + " (n)" where n is one more than the
// largest number found in the names base + " (...)" that exist beside it (a name whose brackets
// hold no number counts as 0), but at least 2. Names are compared without regard to ASCII case.
// With a companion suffix, an entry named so with that suffix appended (a lock file beside a folder)
// takes the name as well.
std::filesystem::path uniqueName(const std::filesystem::path& base, std::string_view companionSuffix = {});

// Writes the bytes to a temporary file in the same folder and renames it over `path`, so the old
// file stays intact when anything fails. False on failure.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file. Throws EFileNotFound when it does not exist, VeritanError when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// As readFile, into a caller's buffer whose capacity is reused.
void readFileInto(const std::filesystem::path& path, std::string& out);

// Windows-style wildcard match ('*' any run, '?' one character), ASCII case ignored; the pattern
// and name are UTF-8 and '?' matches one whole character.
bool wildcardMatch(std::string_view pattern, std::string_view name);

} // namespace veritan
