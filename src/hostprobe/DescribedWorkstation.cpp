/*
 * A workstation that exists only in memory, built from a line-based text description so that host
 * probes can run against a described machine. apply splits the description into statements, and
 * applyLine fills maps of registry values and keys, files, folders, mutexes, windows and MSI
 * states, which the query methods then look up. Registry keys are stored with a hive-and-view
 * prefix worked out by regKey, so the "bits" statement replays all recorded writes. Paths are
 * matched through lowercased, backslash-normalized keys. startProcess records each run, applies
 * the on-run statements tied to it, and returns a process that ends after a set number of polls.
 */
#include "DescribedWorkstation.h"

#include "Text.h"

#include <charconv>

namespace hostprobe {

namespace {

// Converts '/' to '\' and drops trailing separators, keeping a one-character path. For example,
// "C:/a/b/" becomes "C:\a\b", and "\" stays "\".
std::string normPath(std::string_view p) {
    std::string out(p);
    for (auto& c : out)
        if (c == '/')
            c = '\\';
    while (out.size() > 1 && out.back() == '\\')
        out.pop_back();
    return out;
}

// Lowercasing is ASCII only, so keys match paths case-insensitively only for ASCII letters.
std::string keyOf(std::string_view p) {
    return toLowerAscii(normPath(p));
}

// Splits a line into tokens; double or single quotes group blanks into a token and are removed (the
// other kind of quote stands for itself inside them).
std::vector<std::string> tokenize(const std::string& line) {
    // For example, a "b c" 'd"e' gives the tokens a, b c and d"e. An empty pair of quotes gives an
    // empty token. Quotes in the middle of a token join it: ab"c d" gives abc d. An unclosed quote
    // keeps the rest of the line in one token.
    std::vector<std::string> out;
    std::string cur;
    char quote = 0;
    bool started = false;
    for (char c : line) {
        // Inside quotes only the opening kind closes them.
        if (quote ? c == quote : (c == '"' || c == '\'')) {
            quote = quote ? 0 : c;
            started = true;
        } else if (!quote && (c == ' ' || c == '\t')) {
            if (started)
                out.push_back(cur);
            cur.clear();
            started = false;
        } else {
            cur += c;
            started = true;
        }
    }
    if (started)
        out.push_back(cur);
    return out;
}

// The whole string must be a decimal long: no leading '+', no trailing characters, not empty and
// not out of range. Anything else raises a DescriptionError naming the line.
long toNumber(const std::string& s, int lineNo) {
    long value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size())
        throw DescriptionError(format("line %d: \"%s\" is not a number", lineNo, s.c_str()));
    return value;
}

class DescribedProcess : public StartedProcess {
public:
    // waitEnded ignores its timeout. With 2 polls the calls return false, false, then true; with 0
    // the first call returns true.
    explicit DescribedProcess(int polls) : left_(polls) {}
    bool waitEnded(unsigned) override { return left_-- <= 0; }

private:
    int left_;
};

} // namespace

DescribedWorkstation::DescribedWorkstation() {
    // Before any os statement the version is taken as OK with major version 10.
    os_.ok = true, os_.major = 10;
}

DescribedWorkstation::DescribedWorkstation(const std::string& description) : DescribedWorkstation() {
    apply(description);
}

// The lock is held for the whole description. A failing line throws and leaves the earlier lines
// applied.
void DescribedWorkstation::apply(const std::string& description) {
    std::lock_guard lock(mutex_);
    int lineNo = 0;
    for (const auto& raw : split(description, '\n', true)) {
        // Blank and '#' lines are counted too, so error messages carry the description's own line
        // numbers.
        ++lineNo;
        const auto line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        applyLine(tokenize(line), lineNo);
    }
}

// Without 64-bit Windows there is a single view: the hive name, a backslash and the key, whatever
// view is asked for.
std::string DescribedWorkstation::regKey(Hive hive, RegView view, const std::string& key) const {
    const char* h = hive == Hive::Machine ? "hklm" : hive == Hive::User ? "hkcu" : "hkcr";
    auto k = keyOf(key);
    if (!windows64_)
        return std::string(h) + "\\" + k; // one view
    // The default view follows the process bitness.
    bool view32 = view == RegView::View32 || (view == RegView::Default && !process64_);
    // The 32-bit view of the machine's software and of the classes is the "Wow6432Node" below them;
    // from the 32-bit view that name leads to the 32-bit view itself.
    const std::string software = hive == Hive::Machine ? "software\\" : hive == Hive::ClassesRoot ? "" : "-";
    const std::string node = software + "wow6432node";
    if (software != "-" && (k == node || k.rfind(node + "\\", 0) == 0)) {
        k = software + (k.size() > node.size() ? k.substr(node.size() + 1) : std::string());
        while (!k.empty() && k.back() == '\\')
            k.pop_back();
        view32 = true;
    }
    return std::string(h) + (view32 ? "32\\" : "64\\") + k;
}

// The value is stored under the key and the lowercased name, joined by "\n". Then the key and each
// ancestor up to the hive prefix are marked as existing. For example, "hklm64\software\foo" adds
// "hklm64\software" and "hklm64" too.
void DescribedWorkstation::storeReg(const RegWrite& w) {
    auto k = regKey(w.hive, w.view, w.key);
    if (w.name)
        values_[k + "\n" + toLowerAscii(*w.name)] = w.value;
    while (true) {
        keys_.insert(k);
        const auto pos = k.rfind('\\');
        if (pos == std::string::npos)
            break;
        k.resize(pos);
    }
}

// The walk stops at the first known folder, whose parents were added with it, or at a root whose
// parent is itself. The original spelling is kept for subFolders.
void DescribedWorkstation::addFolderWithParents(const std::string& path) {
    auto p = normPath(path);
    while (!p.empty() && !folders_.count(toLowerAscii(p))) {
        folders_[toLowerAscii(p)] = p;
        const auto parent = parentFolder(p);
        if (parent == p)
            break;
        p = parent;
    }
}

void DescribedWorkstation::applyLine(const std::vector<std::string>& t, int lineNo) {
    // n counts the statement name, so the message gives n - 1 values.
    const auto need = [&](size_t n) {
        if (t.size() < n)
            throw DescriptionError(
                format("line %d: \"%s\" needs %d values", lineNo, t[0].c_str(), int(n - 1)));
    };
    // key=value options after the positional values
    const auto option = [&](size_t from, const std::string& name) -> std::optional<std::string> {
        // The first match wins. A bare flag must equal the name exactly, while a "name=value"
        // token is matched ignoring case.
        for (size_t i = from; i < t.size(); ++i) {
            if (t[i] == name)
                return std::string();
            if (istartsWith(t[i], name + "="))
                return t[i].substr(name.size() + 1);
        }
        return std::nullopt;
    };
    // A trailing "64" or "32" chooses the view and is cut off. For example, "hkcu32" gives HKCU in
    // the 32-bit view, and a name without a suffix gives the default view.
    const auto hiveOf = [&](const std::string& s, RegView& view) {
        auto h = toUpperAscii(s);
        view = RegView::Default;
        if (iendsWith(h, "64") || iendsWith(h, "32")) {
            view = iendsWith(h, "64") ? RegView::View64 : RegView::View32;
            h.resize(h.size() - 2);
        }
        if (h == "HKLM")
            return Hive::Machine;
        if (h == "HKCU")
            return Hive::User;
        if (h == "HKCR")
            return Hive::ClassesRoot;
        throw DescriptionError(format("line %d: unknown hive \"%s\"", lineNo, s.c_str()));
    };
    // Writes are recorded as well as stored, so a later "bits" statement can place them again.
    const auto writeReg = [&](RegWrite w) {
        storeReg(w);
        regWrites_.push_back(std::move(w));
    };

    const auto& what = t[0];
    if (what == "os") {
        need(3);
        // Each os statement starts from a fresh version, so fields not given are not carried over
        // from an earlier one.
        OsVersion os;
        os.ok = true;
        const auto v = versionNumbers(t[1]);
        os.major = v[0], os.minor = v[1];
        if (t[2] == "workstation")
            os.productType = 1;
        else if (t[2] == "server")
            os.productType = 3;
        else
            throw DescriptionError(
                format("line %d: \"%s\" is neither workstation nor server", lineNo, t[2].c_str()));
        if (auto sp = option(3, "sp"))
            os.servicePackMajor = unsigned(toNumber(*sp, lineNo));
        os.servicePack = option(3, "spname").value_or("");
        if (auto p = option(3, "platform"))
            os.platformId = unsigned(toNumber(*p, lineNo));
        if (auto b = option(3, "build"))
            os.build = unsigned(toNumber(*b, lineNo));
        os.serverR2 = option(3, "r2").has_value();
        os_ = os;
    } else if (what == "os-error") {
        need(2);
        // Replaces the version with a default-constructed one holding only the error code.
        os_ = OsVersion{};
        os_.errorCode = unsigned(toNumber(t[1], lineNo));
    } else if (what == "bits") {
        // Any value other than "64" means 32 bits; an option that is absent leaves the bitness as
        // it was.
        if (auto w = option(1, "windows"))
            windows64_ = *w == "64";
        if (auto p = option(1, "process"))
            process64_ = *p == "64";
        // what was written so far lies elsewhere on a Windows of the other bitness
        values_.clear();
        keys_.clear();
        for (const auto& w : regWrites_)
            storeReg(w);
    } else if (what == "folders") {
        // Each folder not given keeps its current value.
        windowsFolder_ = option(1, "windows").value_or(windowsFolder_);
        systemFolder_ = option(1, "system").value_or(systemFolder_);
        programFiles_ = option(1, "programfiles").value_or(programFiles_);
        commonFiles_ = option(1, "commonfiles").value_or(commonFiles_);
        library_ = option(1, "library").value_or(library_);
    } else if (what == "reg") {
        // The statement is reg, hive, key, name, type, value. A dword is cut to 32 bits, so a
        // negative number wraps around.
        need(6);
        RegView view;
        const auto hive = hiveOf(t[1], view);
        RegValue value;
        if (t[4] == "sz") {
            value.text = t[5];
        } else if (t[4] == "dword") {
            value.isInt = true;
            value.number = std::uint32_t(toNumber(t[5], lineNo));
        } else {
            throw DescriptionError(format("line %d: unknown value type \"%s\"", lineNo, t[4].c_str()));
        }
        writeReg({hive, view, t[2], t[3], value});
    } else if (what == "key") {
        need(3);
        RegView view;
        const auto hive = hiveOf(t[1], view);
        writeReg({hive, view, t[2], std::nullopt, {}});
    } else if (what == "file") {
        need(2);
        File f;
        f.path = normPath(t[1]);
        if (auto v = option(2, "version")) {
            f.version = parseFileVersion(*v);
            if (!f.version)
                throw DescriptionError(format("line %d: bad version \"%s\"", lineNo, v->c_str()));
        }
        if (auto e = option(2, "exe"))
            f.kind = *e == "64" ? ExeKind::Bits64 : *e == "32" ? ExeKind::Bits32 : ExeKind::Unknown;
        // "\n" in a content stands for a line break (a statement is one line)
        f.content = option(2, "content").value_or("");
        // The two characters backslash and n become a line break.
        for (size_t pos = 0; (pos = f.content.find("\\n", pos)) != std::string::npos;)
            f.content.replace(pos, 2, "\n");
        // The description is UTF-8; files on the described disc are in the system code page, as real ones.
        f.content = toSystem(f.content);
        // A later file statement for the same path replaces the earlier one, and the file's folder
        // and its parents become existing folders.
        files_[keyOf(f.path)] = f;
        addFolderWithParents(parentFolder(f.path));
    } else if (what == "folder") {
        need(2);
        addFolderWithParents(t[1]);
    } else if (what == "mutex") {
        need(2);
        mutexes_.insert(t[1]);
    } else if (what == "window") {
        need(3);
        // A window with looks -1 can be found any number of times. With looks n it is found n
        // times, then no more.
        Window w{t[1], t[2], !option(3, "hidden").has_value(), -1};
        if (auto l = option(3, "looks"))
            w.looks = int(toNumber(*l, lineNo));
        windows_.push_back(w);
    } else if (what == "opengl") {
        need(2);
        openGl_ = t[1];
    } else if (what == "msi") {
        need(3);
        msi_[toUpperAscii(t[1])] = int(toNumber(t[2], lineNo));
    } else if (what == "on-run") {
        need(3);
        // Everything after the key is one statement, and statements for the same key build up in
        // order.
        onRun_[keyOf(t[1])].emplace_back(t.begin() + 2, t.end());
    } else if (what == "polls") {
        need(3);
        polls_[keyOf(t[1])] = int(toNumber(t[2], lineNo));
    } else {
        throw DescriptionError(format("line %d: unknown statement \"%s\"", lineNo, what.c_str()));
    }
}

// Returns copies, so callers can read them while other threads go on using the workstation.
std::vector<DescribedWorkstation::Run> DescribedWorkstation::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

std::vector<std::string> DescribedWorkstation::openedUrls() const {
    std::lock_guard lock(mutex_);
    return urls_;
}

std::optional<std::string> DescribedWorkstation::regString(Hive h, RegView v, const std::string& key,
                                                           const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(regKey(h, v, key) + "\n" + toLowerAscii(name));
    // A value of the other type counts as absent.
    if (it == values_.end() || it->second.isInt)
        return std::nullopt;
    return it->second.text;
}

std::optional<std::uint32_t> DescribedWorkstation::regInt(Hive h, RegView v, const std::string& key,
                                                          const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(regKey(h, v, key) + "\n" + toLowerAscii(name));
    if (it == values_.end() || !it->second.isInt)
        return std::nullopt;
    return it->second.number;
}

// Ancestors of any written key exist too, since storeReg marks them.
bool DescribedWorkstation::regKeyExists(Hive h, RegView v, const std::string& key) const {
    std::lock_guard lock(mutex_);
    return keys_.count(regKey(h, v, key)) > 0;
}

bool DescribedWorkstation::fileExists(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return files_.count(keyOf(path)) > 0;
}

bool DescribedWorkstation::folderExists(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return folders_.count(keyOf(path)) > 0;
}

std::optional<FileVersion> DescribedWorkstation::fileVersion(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(keyOf(path));
    return it == files_.end() ? std::nullopt : it->second.version;
}

ExeKind DescribedWorkstation::exeKind(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(keyOf(path));
    return it == files_.end() ? ExeKind::Unknown : it->second.kind;
}

// Checks every known folder and returns the names of those whose parent is the given folder, in
// their original spelling. The root is left out, because its parent is itself.
std::vector<std::string> DescribedWorkstation::subFolders(const std::string& folder) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    const auto parent = keyOf(folder);
    for (const auto& [k, path] : folders_)
        if (toLowerAscii(parentFolder(k)) == parent && k != parent)
            out.push_back(fileNameOf(path));
    return out;
}

std::optional<std::string> DescribedWorkstation::readFile(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(keyOf(path));
    return it == files_.end() ? std::nullopt : std::optional<std::string>(it->second.content);
}

// Always succeeds, creating any missing parents.
bool DescribedWorkstation::createFolder(const std::string& path) {
    std::lock_guard lock(mutex_);
    addFolderWithParents(path);
    return true;
}

// Fails only for an unknown folder. The prefix test includes the separator, so removing "c:\a"
// keeps "c:\ab". Registry data is not touched.
bool DescribedWorkstation::removeTree(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto k = keyOf(path);
    if (!folders_.count(k))
        return false;
    const auto inside = [&](const std::string& p) { return p == k || p.rfind(k + "\\", 0) == 0; };
    std::erase_if(folders_, [&](const auto& e) { return inside(e.first); });
    std::erase_if(files_, [&](const auto& e) { return inside(e.first); });
    return true;
}

bool DescribedWorkstation::mutexExists(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // Mutex names match exactly, including case.
    return mutexes_.count(name) > 0;
}

// An empty class name or title matches any window. Only the first match is counted, and finding it
// uses up one of its looks.
bool DescribedWorkstation::windowExists(const std::string& className, const std::string& title,
                                        bool visibleOnly) const {
    std::lock_guard lock(mutex_);
    for (auto& w : windows_) {
        if (w.looks == 0 || (visibleOnly && !w.visible))
            continue;
        if ((className.empty() || w.className == className) && (title.empty() || w.title == title)) {
            if (w.looks > 0)
                --w.looks;
            return true;
        }
    }
    return false;
}

OsVersion DescribedWorkstation::osVersion() const {
    std::lock_guard lock(mutex_);
    return os_;
}
// Unlike the other queries, the bitness and folder getters read their fields without the lock.
bool DescribedWorkstation::is64BitWindows() const {
    return windows64_;
}
bool DescribedWorkstation::is64BitProcess() const {
    return process64_;
}
std::string DescribedWorkstation::windowsFolder() const {
    return windowsFolder_;
}
std::string DescribedWorkstation::systemFolder() const {
    return systemFolder_;
}
std::string DescribedWorkstation::programFilesFolder() const {
    return programFiles_;
}
std::string DescribedWorkstation::commonFilesFolder() const {
    return commonFiles_;
}
std::string DescribedWorkstation::libraryFolder() const {
    return library_;
}

std::optional<std::string> DescribedWorkstation::openGlVersion() const {
    std::lock_guard lock(mutex_);
    return openGl_;
}

std::optional<int> DescribedWorkstation::msiProductState(const std::string& productCode) const {
    std::lock_guard lock(mutex_);
    const auto it = msi_.find(toUpperAscii(productCode));
    return it == msi_.end() ? -1 : it->second; // -1: unknown product, as the installer service answers
}

// A program that is not a described file cannot start: the result is null and no run is recorded.
std::unique_ptr<StartedProcess> DescribedWorkstation::startProcess(const std::string& program,
                                                                   const std::string& commandLine) {
    std::lock_guard lock(mutex_);
    if (!files_.count(keyOf(program)))
        return nullptr;
    runs_.push_back({program, commandLine});
    // An effect is keyed by the program or by a file named on its command line (msiexec runs packages).
    const auto line = toLowerAscii(commandLine);
    // The statements are copied before any is applied, so an on-run statement that adds more
    // on-run entries does not change the map while it is being walked.
    std::vector<std::vector<std::string>> effects;
    for (const auto& [key, statements] : onRun_)
        if (key == keyOf(program) || line.find(key) != std::string::npos)
            effects.insert(effects.end(), statements.begin(), statements.end());
    for (const auto& statement : effects)
        applyLine(statement, 0);
    const auto p = polls_.find(keyOf(program));
    // A program without a polls entry ends at its first wait.
    return std::make_unique<DescribedProcess>(p == polls_.end() ? 0 : p->second);
}

// URLs are only recorded, for openedUrls to return.
void DescribedWorkstation::openUrl(const std::string& url) {
    std::lock_guard lock(mutex_);
    urls_.push_back(url);
}

} // namespace hostprobe
