/*
 * Wraps std::filesystem and the platform's file calls for the core: UTF-8 path conversion,
 * existence checks that never throw, copying and deleting that retry after clearing read-only
 * marks, collision-free naming, atomic whole-file writes, whole-file reads and wildcard matching.
 * fileExists and folderExists silence Windows drive prompts through a scoped error-mode guard.
 * copyFileOverwrite and readFileInto use fileExists to tell a missing source from an unreadable
 * one. writeFileAtomically keeps a process-wide counter so its temporary names do not collide.
 */
#include "base/FileUtil.h"

#include "base/Errors.h"
#include "base/Text.h"

#include <atomic>
#include <cstdio>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace veritan {

// u8string yields char8_t; the bytes are copied unchanged into a plain std::string.
std::string pathToUtf8(const fs::path& path) {
    auto u8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

// Reinterprets the bytes as char8_t so the path decodes them as UTF-8 rather than in the native
// narrow encoding.
fs::path pathFromUtf8(std::string_view utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

namespace {

#ifdef _WIN32
// An empty removable drive must answer "no" instead of asking the user to insert a disc.
struct QuietDriveErrors {
    UINT old;
    // Saves the previous error mode and restores it on destruction, so the quiet mode lasts only
    // for the check that declares the guard.
    QuietDriveErrors() : old(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
    ~QuietDriveErrors() { SetErrorMode(old); }
};
#else
// Off Windows there is no prompt to suppress, so the guard does nothing.
struct QuietDriveErrors {
    QuietDriveErrors() {}
};
#endif

// These are the refusals that a read-only mark or a lack of write permission produce; only these
// trigger the retry in copyFileOverwrite.
bool isAccessRefusal(const std::error_code& ec) {
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
           ec == std::errc::read_only_file_system;
}

} // namespace

bool fileExists(const fs::path& path) {
    QuietDriveErrors quiet;
    std::error_code ec;
    // The error_code overload keeps status from throwing; any error, including a drive without a
    // medium, reads as absent.
    auto st = fs::status(path, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool folderExists(const fs::path& path) {
    QuietDriveErrors quiet;
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool copyFileOverwrite(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
        return true;
    // Retries only for an access refusal while the source still exists; any other failure returns
    // false at once.
    if (!isAccessRefusal(ec) || !fileExists(from))
        return false;
    // Files copied from a disc keep their read-only mark; clear it on the old copy and start afresh.
    std::error_code ignored;
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove(to, ignored);
    ec.clear();
    // The second copy's result is final: a refusal now returns false.
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

void removeTree(const fs::path& path) {
    std::error_code ec;
    // remove_all reports failure both by returning -1 and by setting ec; either one sends the path
    // through the permission pass below.
    if (fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec)
        return;
    // Something refused: read-only files (copies from a disc) or folders without write permission.
    // Make everything writable and try once more; whatever still refuses stays.
    std::error_code ignored;
    auto addWrite = [&](const fs::path& p) {
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ignored);
    };
    // symlink_status keeps a link to a folder from being walked into; the link itself goes to the
    // else branch and is made writable without being followed.
    if (fs::is_directory(fs::symlink_status(path, ignored))) {
        addWrite(path);
        // skip_permission_denied leaves unreadable subfolders out of the walk instead of ending
        // it; any other error stops the walk.
        for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied,
                                                        ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            if (ignored)
                break;
            addWrite(it->path());
        }
    } else {
        addWrite(path);
    }
    // This is the final attempt, and its outcome is not reported.
    fs::remove_all(path, ignored);
}

// Example: base "Data" with "data", "Data (3)" and "Data (x)" beside it sets taken, and largest
// becomes 3 because x counts as 0, so the result is "Data (4)". With only "Data" beside it, the
// result is "Data (2)".
fs::path uniqueName(const fs::path& base, std::string_view companionSuffix) {
    const fs::path folder = base.parent_path();
    const std::string name = pathToUtf8(base.filename());
    const std::string prefix = name + " (";
    bool taken = false;
    bool anyNumbered = false;
    int64_t largest = 0;
    std::error_code ec;
    // A missing or unreadable folder ends the scan with nothing taken, so base is returned.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string entry = pathToUtf8(it->path().filename());
        // The suffix is stripped before comparing, regardless of ASCII case: with suffix ".lock",
        // the entry "Data.LOCK" counts as "Data".
        if (!companionSuffix.empty() && entry.size() > companionSuffix.size() &&
            equalsIgnoreCaseAscii(std::string_view(entry).substr(entry.size() - companionSuffix.size()),
                                  companionSuffix))
            entry.resize(entry.size() - companionSuffix.size());
        if (equalsIgnoreCaseAscii(entry, name)) {
            taken = true;
        } else if (entry.size() > prefix.size() && entry.back() == ')' &&
                   equalsIgnoreCaseAscii(std::string_view(entry).substr(0, prefix.size()), prefix)) {
            int n = 0;
            if (!parseInt(std::string_view(entry).substr(prefix.size(), entry.size() - prefix.size() - 1), n))
                n = 0;
            // The first numbered name sets largest outright; later ones can only raise it.
            largest = anyNumbered ? std::max<int64_t>(largest, n) : n;
            anyNumbered = true;
        }
    }
    if (!taken)
        return base;
    // The number is at least 2, so the first duplicate becomes base (2).
    int64_t next = std::max<int64_t>(largest + 1, 2);
    return folder / pathFromUtf8(name + " (" + std::to_string(next) + ")");
}

bool writeFileAtomically(const fs::path& path, std::string_view bytes) {
    // The process id plus this counter keep temporary names apart across threads and processes.
    // For example, "report.xml" becomes "report.xml.tmp1234_0" beside it, so the rename stays
    // within one folder.
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const auto pid = static_cast<unsigned long>(GetCurrentProcessId());
#else
    const auto pid = static_cast<unsigned long>(getpid());
#endif
    fs::path temp = path;
    temp += pathFromUtf8(".tmp" + std::to_string(pid) + "_" + std::to_string(counter++));

    bool ok = false;
#ifdef _WIN32
    if (FILE* f = _wfopen(temp.c_str(), L"wb")) {
        // _commit flushes the data to disk before the rename, as fsync does on the other branch.
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
             _commit(_fileno(f)) == 0;
        // fclose always runs; if it fails, the whole write counts as failed.
        ok = std::fclose(f) == 0 && ok;
    }
#else
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ok = true;
        size_t done = 0;
        while (ok && done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            // A write interrupted by a signal is repeated; any other zero or negative count ends
            // the loop as a failure.
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<size_t>(n);
        }
        // fsync puts the data on disk before the rename makes it visible under the real name.
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
    }
#endif
    std::error_code ec;
    if (ok) {
        // Keep the old file's permissions on the new one.
        auto st = fs::status(path, ec);
        if (!ec && fs::exists(st))
            fs::permissions(temp, st.permissions(), fs::perm_options::replace, ec);
        // A failure to read or copy the permissions is ignored; only the rename decides the
        // result.
        ec.clear();
        fs::rename(temp, path, ec);
        ok = !ec;
    }
    // On any failure the target is left as it was and the temporary file is removed.
    if (!ok)
        fs::remove(temp, ec);
    return ok;
}

void readFileInto(const fs::path& path, std::string& out) {
    out.clear();
    // This check comes first so that a missing file raises EFileNotFound rather than the generic
    // read error.
    if (!fileExists(path))
        throw EFileNotFound(pathToUtf8(path));
#ifdef _WIN32
    FILE* f = _wfopen(path.c_str(), L"rb");
#else
    FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (!f)
        throw VeritanError(pathToUtf8(path) + "を読み込めません。");
    std::error_code ec;
    // The size only reserves capacity, and the read runs to end of file, so a size error does not
    // cut the content short.
    auto size = fs::file_size(path, ec);
    if (!ec)
        out.reserve(static_cast<size_t>(size));
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    // A read error is told apart from end of file only after the loop, and the file is closed
    // before throwing.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        throw VeritanError(pathToUtf8(path) + "を読み込めません。");
}

std::string readFile(const fs::path& path) {
    std::string out;
    readFileInto(path, out);
    return out;
}

namespace {

// Gives the length of a UTF-8 sequence from its lead byte; a continuation or invalid byte counts
// as 1, so the scan always advances.
size_t utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

// Example: "*.jpg" against "a.b.JPG": the '.' matches at index 1, then 'j' fails on 'b'. The star
// then absorbs one more character at a time until the '.' at index 3 matches and "jpg" meets "JPG"
// ignoring case, so the result is true.
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    // Greedy match with one backtrack point (the last '*'), linear in practice.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            // '?' consumes a whole UTF-8 character, not a single byte.
            n += utf8Length(static_cast<unsigned char>(name[n]));
        } else if (p < pattern.size() && upper(pattern[p]) == upper(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            // On a mismatch after a '*', the star takes one more character and the rest of the
            // pattern is retried from there.
            starN += utf8Length(static_cast<unsigned char>(name[starN]));
            n = starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size() && n == name.size();
}

} // namespace veritan
