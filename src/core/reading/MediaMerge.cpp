/*
 * Merges a deliverable spread over several media into one destination folder.
 * TMediaReadController::Merge checks the first medium's top management file, then copies each
 * medium's tree through TMediaMerger into a hidden working folder beside the destination. Before
 * each copy it stores a reference copy of the medium's top file, so the next medium can be
 * compared against it. It asks through TMediaMergeUI for media until the count in the top file is
 * reached. Then finish rewrites the merged top file and the working folder is renamed to the
 * destination. The controller's source, destination, merged numbers and merger are shared between
 * these steps. TDriveQuery reads drive details from the mount table.
 */
#include "reading/MediaMerge.h"

#include "base/FileUtil.h"
#include "base/ProgramFolders.h"
#include "base/Xml.h"
#include "reading/ManagementFile.h"
#include "reading/PhotoXml.h"
#include "reading/SetUpRules.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace veritan {

namespace fs = std::filesystem;

// ---- drives -----------------------------------------------------------------------------------

namespace {

// One mount table row: the point where a file system is mounted and its file system type.
struct MountEntry {
    std::string mountPoint;
    std::string type;
};

// The mount table entry whose mount point holds path most closely.
std::optional<MountEntry> mountOf(const fs::path& path) {
    // Errors in making the path absolute are dropped, leaving whatever path they yield; without a
    // readable /proc/self/mounts the result is empty.
    std::error_code ec;
    fs::path absolute = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const std::string target = absolute.generic_string();
    std::ifstream mounts("/proc/self/mounts");
    std::optional<MountEntry> best;
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        if (!(fields >> device >> mountPoint >> type))
            continue;
        // The mount table writes blanks in names as \040.
        for (size_t p = 0; (p = mountPoint.find("\\040", p)) != std::string::npos;)
            mountPoint.replace(p, 4, " ");
        // The prefix must end at a separator, so "/media/usb" holds "/media/usb/a" but not
        // "/media/usb2/a"; "/" holds every absolute path.
        const bool holds = target == mountPoint || (target.compare(0, mountPoint.size(), mountPoint) == 0 &&
                                                    (mountPoint == "/" || target[mountPoint.size()] == '/'));
        // Using >= lets a later row for the same mount point win, since a later mount on one point
        // hides the earlier one.
        if (holds && (!best || mountPoint.size() >= best->mountPoint.size()))
            best = MountEntry{mountPoint, type};
    }
    return best;
}

} // namespace

// Returns -1 when the path is missing or space cannot be read; the error_code form of fs::space
// reports failure as all-ones, which is also mapped to -1. Callers treat -1 as a medium that is
// not ready.
std::int64_t TDriveQuery::FreeSpace(const fs::path& path) const {
    std::error_code ec;
    if (!fs::exists(path, ec))
        return -1;
    const fs::space_info info = fs::space(path, ec);
    if (ec || info.available == static_cast<std::uintmax_t>(-1))
        return -1;
    return static_cast<std::int64_t>(info.available);
}

bool TDriveQuery::IsRemovable(const fs::path& path) const {
    const auto mount = mountOf(path);
    if (!mount)
        return false;
    // Optical disc file systems count as removable; anything else only when mounted under the
    // usual automount folders.
    if (mount->type == "iso9660" || mount->type == "udf")
        return true;
    return mount->mountPoint.rfind("/media/", 0) == 0 || mount->mountPoint.rfind("/run/media/", 0) == 0;
}

// Examples: "C:\data" gives "C:"; "\\srv\share\dir" gives "\\srv\share"; "\\srv" with no share
// gives the whole text. Other paths give their mount point, or the path itself when none is found.
std::string TDriveQuery::DriveName(const fs::path& path) const {
    const std::string text = path.string();
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':')
        return text.substr(0, 2);
    if (text.size() > 2 && (text[0] == '\\' || text[0] == '/') && text[1] == text[0]) {
        // \\server\share: the first two names after the leading separators.
        size_t end = text.find_first_of("\\/", 2);
        if (end != std::string::npos)
            end = text.find_first_of("\\/", end + 1);
        return text.substr(0, end);
    }
    const auto mount = mountOf(path);
    return mount ? mount->mountPoint : text;
}

const TDriveQuery& SystemDrives() {
    // Built on the first call and shared by every caller afterwards.
    static const TDriveQuery drives;
    return drives;
}

// ---- top management files ---------------------------------------------------------------------

TMediumInfo MediumInfoOf(const fs::path& topManagementFile) {
    TMediumInfo info;
    std::unique_ptr<XmlFile> file;
    try {
        // A missing file returns the default info; any other load error sets Number and Count to
        // 0, which Merge rejects.
        file = loadXmlFile(topManagementFile);
    } catch (const EFileNotFound&) {
        return info;
    } catch (const VeritanError&) {
        info.Number = 0;
        info.Count = 0;
        return info;
    }
    const pugi::xml_node root = file->documentElement();
    info.Number = MediaNumberOf(root);
    info.Count = MediaCountOf(root);
    const pugi::xml_node first =
        root.first_child().type() == pugi::node_element
            ? root.first_child()
            : root.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    // Usable only when the root's first element child holds both the medium number and medium
    // count elements.
    info.Usable = first && first.child("メディア番号") && first.child("メディア総枚数");
    return info;
}

namespace {

// The text of an element that holds text only; empty for any other node.
std::string_view textOnly(pugi::xml_node node) {
    // Yields text only for an element with exactly one child, which must be text or CDATA; mixed
    // content yields empty.
    if (node.type() != pugi::node_element)
        return {};
    const pugi::xml_node child = node.first_child();
    if (!child || child.next_sibling())
        return {};
    if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
        return {};
    return child.value();
}

// Node-by-node equality of two trees, iterative so that input depth cannot exhaust the stack.
bool equalTrees(pugi::xml_node a, pugi::xml_node b) {
    // Uses an explicit stack of node pairs. Node types and names must match and child counts must
    // agree. Text-only elements must hold the same text, except the medium number element. Media
    // that differ only in their number therefore count as one deliverable. Text nodes themselves
    // are skipped because their parent already compared them.
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> pending{{a, b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x.type() != y.type() || std::strcmp(x.name(), y.name()) != 0)
            return false;
        if (x.type() == pugi::node_pcdata || x.type() == pugi::node_cdata)
            continue;
        if (std::strcmp(x.name(), "メディア番号") != 0 && textOnly(x) != textOnly(y))
            return false;
        pugi::xml_node cx = x.first_child();
        pugi::xml_node cy = y.first_child();
        for (; cx && cy; cx = cx.next_sibling(), cy = cy.next_sibling())
            pending.emplace_back(cx, cy);
        if (cx || cy)
            return false;
    }
    return true;
}

} // namespace

// Any VeritanError while loading either file gives false rather than an exception.
bool SameDeliverable(const fs::path& fileA, const fs::path& fileB) {
    try {
        const auto a = loadXmlFile(fileA);
        const auto b = loadXmlFile(fileB);
        return equalTrees(a->documentElement(), b->documentElement());
    } catch (const VeritanError&) {
        return false;
    }
}

// Loads the file only to see whether loading throws; the parsed result is discarded.
bool IsBrokenXML(const fs::path& file) {
    try {
        loadXmlFile(file);
        return false;
    } catch (const VeritanError&) {
        return true;
    }
}

// ---- TMediaMerger -----------------------------------------------------------------------------

namespace {

// Walks a folder tree depth first in listing order (a folder's tree right after its entry) without
// recursion. visit(entry) returns whether to descend into a folder. Links to folders are not followed,
// so a loop on disc cannot make the walk endless.
template <class Visit> void walkTree(const fs::path& folder, Visit visit, const bool* stop = nullptr) {
    // Keeps one directory iterator per open folder. The walk ends early once *stop becomes true,
    // and it checks this before each entry.
    std::error_code ec;
    std::vector<fs::directory_iterator> stack;
    stack.emplace_back(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return;
    while (!stack.empty() && !(stop && *stop)) {
        fs::directory_iterator& it = stack.back();
        if (it == fs::directory_iterator()) {
            stack.pop_back();
            continue;
        }
        const fs::directory_entry entry = *it;
        // The iterator is advanced before visiting the entry, so a subfolder pushed below resumes
        // its parent at the next entry. An advance error ends only that folder's listing.
        it.increment(ec);
        if (ec) {
            it = fs::directory_iterator();
            ec.clear();
        }
        // A link to a folder is passed to visit as a file, so it is never descended into.
        const bool isFolder = entry.is_directory(ec) && !entry.is_symlink(ec);
        if (visit(entry, isFolder) && isFolder) {
            fs::directory_iterator sub(entry.path(), fs::directory_options::skip_permission_denied, ec);
            if (!ec)
                stack.push_back(std::move(sub));
            ec.clear();
        }
    }
}

} // namespace

// Compares by file identity and also lexically. The lexical check matters because fs::equivalent
// fails with an error on a folder that does not exist yet, and the destination may not exist yet.
bool TMediaMerger::isDestination(const fs::path& folder) const {
    std::error_code ec;
    const fs::path normal = folder.lexically_normal();
    auto same = [&](const fs::path& other) {
        return !other.empty() && (fs::equivalent(folder, other, ec) || normal == other.lexically_normal());
    };
    return same(m_destination) || std::any_of(ExcludedFolders.begin(), ExcludedFolders.end(), same);
}

void TMediaMerger::SetSource(const fs::path& root) {
    m_source = root;
    m_files.clear();
    if (!folderExists(root))
        return;
    // Lists every non-folder entry, including links, and does not descend into the destination or
    // excluded folders. This keeps a destination inside the source from being copied into itself.
    walkTree(root, [this](const fs::directory_entry& entry, bool isFolder) {
        if (isFolder)
            return !isDestination(entry.path());
        m_files.push_back(entry.path());
        return false;
    });
}

std::uintmax_t TMediaMerger::TotalSize() const {
    std::uintmax_t total = 0;
    for (const fs::path& file : m_files) {
        std::error_code ec;
        // Entries whose size cannot be read add nothing. fs::file_size follows links, so a link
        // adds its target's size.
        const std::uintmax_t size = fs::file_size(file, ec);
        if (!ec)
            total += size;
    }
    return total;
}

// With source /mnt/cd and destination D: /mnt/cd/a/b maps to D/a/b, /mnt/cd maps to D, and /other,
// which lies outside the source, is returned unchanged.
fs::path TMediaMerger::MappedPath(const fs::path& path) const {
    const fs::path relative = path.lexically_relative(m_source);
    if (relative.empty() || *relative.begin() == "..")
        return path;
    return relative == "." ? m_destination : m_destination / relative;
}

namespace {

bool copyOverwriting(const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    if (fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
        return true;
    // Falls back to copyFileOverwrite; why keeps the message from the first attempt, or stays
    // empty when that attempt set no error.
    if (copyFileOverwrite(from, to))
        return true;
    why = ec ? ec.message() : std::string();
    return false;
}

// A link is followed only to a file of the deliverable itself, as the reader follows it.
bool linkStaysInside(const fs::path& link, const fs::path& canonicalRoot) {
    // fs::status follows the link, so the target must be a regular file. Its canonical path must
    // also lie under the canonical root; a target outside it yields a ".." first part and is
    // refused.
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(link, ec)) || ec)
        return false;
    const fs::path target = fs::weakly_canonical(link, ec);
    if (ec || canonicalRoot.empty())
        return false;
    const fs::path relative = target.lexically_relative(canonicalRoot);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

// Returns true without copying when folder does not exist. m_error is reset for each call, but
// m_leftOut keeps growing across media.
bool TMediaMerger::CopyTree(const fs::path& folder) {
    m_error.clear();
    if (!folderExists(folder))
        return true;
    std::error_code ec;
    if (!m_destination.empty() && !folderExists(m_destination))
        fs::create_directories(m_destination, ec);
    const fs::path canonicalRoot = fs::weakly_canonical(m_source.empty() ? folder : m_source, ec);
    bool failed = false;
    // Names used in messages are relative to the source when possible, else the full path.
    auto relativeName = [&](const fs::path& path) {
        const fs::path relative = path.lexically_relative(m_source);
        return relative.empty() || *relative.begin() == ".." ? path : relative;
    };
    walkTree(
        folder,
        [&](const fs::directory_entry& entry, bool isFolder) {
            std::error_code error;
            if (isFolder) {
                if (isDestination(entry.path()))
                    return false;
                fs::create_directories(MappedPath(entry.path()), error);
                // An error from create_directories is ignored when the folder exists anyway.
                if (error && !folderExists(MappedPath(entry.path()))) {
                    m_error = "'" + pathToUtf8(relativeName(entry.path())) + "' を作成できませんでした。\r\n（" +
                              error.message() + "）";
                    failed = true;
                }
                // Returning false also stops descending. Because failed is passed as the walk's
                // stop flag, the whole walk ends after a failure.
                return !failed;
            }
            const fs::file_status own = entry.symlink_status(error);
            const bool link = fs::is_symlink(own);
            // Left out: links whose target is not a file inside the deliverable, and entries that
            // are neither links nor regular files.
            if ((link && !linkStaysInside(entry.path(), canonicalRoot)) || (!link && !fs::is_regular_file(own))) {
                m_leftOut.push_back(relativeName(entry.path()));
            } else {
                std::string why;
                // A CopyFile hook replaces the default copy when one is set.
                const bool copied = CopyFile ? CopyFile(entry.path(), MappedPath(entry.path()), why)
                                             : copyOverwriting(entry.path(), MappedPath(entry.path()), why);
                if (!copied) {
                    m_error = "'" + pathToUtf8(relativeName(entry.path())) + "' をコピーできませんでした。";
                    if (!why.empty())
                        m_error += "\r\n（" + why + "）";
                    failed = true;
                    return false;
                }
            }
            // Progress counts every non-folder entry, whether copied or left out, matching
            // FileCount.
            if (OnProgress)
                OnProgress(entry.path().string());
            return false;
        },
        &failed);
    return !failed;
}

// ---- TMediaReadController ---------------------------------------------------------------------

namespace {

constexpr const char* kMergeCaption = "メディアの結合をしています...";

std::string noSpaceForFirstMedium(const std::string& drive) {
    return drive +
           " ドライブの空き領域が不足しています。\r\n\r\nいくつかのファイルを削除して空き領域を増やすか、\r\n"
           "別のドライブを指定してから、やり直してください。";
}

std::string noSpaceForNextMedium(const std::string& drive) {
    return drive + " ドライブの空き領域が不足しています。\r\n\r\nいくつかのファイルを削除して空き領域を増やし"
                   "てください。";
}

// An unknown free space (-1) counts as too little; for example, size 10 against free 5 exceeds it.
bool exceedsFreeSpace(std::uintmax_t size, std::int64_t free) {
    return free < 0 || size > static_cast<std::uintmax_t>(free);
}

} // namespace

TMediaReadController::TMediaReadController(TMediaMergeUI& ui, const TDriveQuery& drives)
    : m_ui(ui), m_drives(drives) {}

fs::path TMediaReadController::ReferenceCopyPath() const {
    std::error_code ec;
    // The folder is taken from the temp folder setting, then the private folder, then the system
    // temporary folder.
    const fs::path folder =
        !m_tempFolder.empty() ? m_tempFolder : !m_privateFolder.empty() ? m_privateFolder : fs::temp_directory_path(ec);
    if (m_source.empty())
        throw VeritanError("フォルダがセットされていません。");
    const std::string name = TopManagementFileName(m_source);
    // Falls back to the first known top file name when the source has none.
    return folder / ("Tmp_" + (name.empty() ? std::string(kTopManagementFileNames[0]) : name));
}

fs::path TMediaReadController::sourceTopFile() const {
    if (m_source.empty())
        throw VeritanError("フォルダがセットされていません。");
    // Gives an empty path when the source has no top management file; callers treat that as a
    // broken or foreign medium.
    return TopManagementFilePath(m_source).value_or(fs::path());
}

bool TMediaReadController::checkMediumReady(const fs::path& path) {
    // Free space of -1 means the disc is not ready, so the user is asked again until it reads or
    // they cancel.
    while (m_drives.FreeSpace(path) < 0)
        if (!m_ui.RetryOrCancel(kMediumNotReadyMessage))
            return false;
    return true;
}

bool TMediaReadController::validateSource() {
    const fs::path top = sourceTopFile();
    // The reference copy holds the previous medium's top file, so the new medium must match it
    // apart from its number.
    if (top.empty() || !SameDeliverable(top, ReferenceCopyPath())) {
        m_ui.ShowMessage(TMessageKind::Information, "異なる成果品は選択できません。");
        return false;
    }
    const TMediumInfo info = MediumInfoOf(top);
    if (std::find(m_merged.begin(), m_merged.end(), info.Number) != m_merged.end()) {
        m_ui.ShowMessage(TMessageKind::Information, "すでに結合されたメディアです。");
        return false;
    }
    // A number outside 1 .. count would be counted as merged while a real medium is still missing.
    if (info.Number < 1 || info.Number > info.Count) {
        m_ui.ShowMessage(TMessageKind::Warning, kBrokenIndexMessage);
        return false;
    }
    // Measures the new source, which the caller has just set on the merger, against the
    // destination drive.
    if (exceedsFreeSpace(m_merger.TotalSize(), m_drives.FreeSpace(m_destination))) {
        m_ui.ShowMessage(TMessageKind::Warning, noSpaceForNextMedium(m_drives.DriveName(m_destination)));
        return false;
    }
    return true;
}

bool TMediaReadController::askForNextMedium(TCopyProgress& progress, int mediaCount) {
    m_ui.HideProgress();
    // Prompts for the lowest number not yet merged; with {1, 3} merged out of 4, it asks for 2.
    int wanted = 1;
    while (wanted <= mediaCount && std::find(m_merged.begin(), m_merged.end(), wanted) != m_merged.end())
        ++wanted;
    const std::string prompt = std::to_string(wanted) + "枚目のメディアを挿入して下さい。";

    bool accepted = false;
    for (bool done = false; !done;) {
        switch (m_ui.AskForMedium(prompt)) {
        case TMediumAnswer::Ok:
            // Only removable media are checked for readiness; for the Ok answer the same source
            // path is used, with a new disc expected in it.
            if (m_drives.IsRemovable(m_source) && !checkMediumReady(m_source))
                break;
            m_merger.SetSource(m_source);
            if (validateSource())
                accepted = done = true;
            break;
        case TMediumAnswer::SelectFolder: {
            const auto chosen = m_ui.SelectFolder(m_source);
            if (!chosen)
                break;
            const fs::path previous = m_source;
            m_source = *chosen;
            m_merger.SetSource(m_source);
            if (validateSource())
                accepted = done = true;
            else
                m_source = previous;
            break;
        }
        case TMediumAnswer::Cancel:
            if (m_ui.Confirm("データの読み込みを中止します。\r\n\r\nよろしいですか？"))
                done = true;
            break;
        }
    }

    // File counters restart only for an accepted medium, but the medium position advances either
    // way.
    if (accepted) {
        progress.FileMax = m_merger.FileCount();
        progress.FilePosition = 0;
    }
    ++progress.MediaPosition;
    progress.DiskName = m_source.string();
    m_ui.ShowProgress(progress);
    return accepted;
}

// Sets the medium number and count to 1 in the root's first element child, but only where each
// holds a single text child. The merged copy thus reads as a single medium. A Load failure throws
// out to Merge's handler.
bool TMediaReadController::finish() {
    const auto top = TopManagementFilePath(m_destination);
    if (top) {
        TManagementDocument document;
        document.Load(*top);
        const pugi::xml_node first = document.documentElement().find_child(
            [](pugi::xml_node n) { return n.type() == pugi::node_element; });
        for (const char* name : {"メディア番号", "メディア総枚数"}) {
            const pugi::xml_node element = first.child(name);
            if (element && element.first_child() && !element.first_child().next_sibling() &&
                element.first_child().type() == pugi::node_pcdata)
                element.text().set("1");
        }
        // The read-only flag may have come along from a disc and would block the rewrite.
        clearReadOnly(*top);
        WriteManagementFile(*top, document);
    }
    FinishPhotoXML(m_destination);
    return true;
}

namespace {

unsigned long processId() {
#ifdef _WIN32
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// A folder of this merge's own below the system's temporary folder.
fs::path makePrivateFolder() {
    // Names carry the process id and a counter. create_directory returns false for an existing
    // name, so the next number is tried. After 100 tries it returns empty, and ReferenceCopyPath
    // then uses the system temporary folder.
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = base / ("veritan-merge-" + std::to_string(processId()) + "-" +
                                        std::to_string(counter++));
        if (fs::create_directory(folder, ec))
            return folder;
    }
    return {};
}

// The hidden name beside the destination under which the copy is made.
fs::path partialName(const fs::path& destination) {
    // With /home/u/out the result is /home/u/.out.結合中. With a trailing separator, /home/u/out/ has
    // an empty filename, so the parent's name and the grandparent folder give the same result.
    fs::path name = destination.filename();
    if (name.empty())
        name = destination.parent_path().filename();
    const fs::path parent = destination.filename().empty() ? destination.parent_path().parent_path()
                                                           : destination.parent_path();
    return parent / ("." + pathToUtf8(name) + ".結合中");
}

std::string leftOutMessage(const std::vector<fs::path>& leftOut) {
    std::string text = "以下のリンクなどは成果品の外、フォルダまたは存在しないファイルを指しているため、"
                       "結合しませんでした。\r\n";
    // At most 20 paths are listed; with 25 the message names 20 and counts 5 more.
    const std::size_t shown = std::min<std::size_t>(leftOut.size(), 20);
    for (std::size_t i = 0; i < shown; ++i)
        text += "\r\n" + pathToUtf8(leftOut[i]);
    if (leftOut.size() > shown)
        text += "\r\nほか " + std::to_string(leftOut.size() - shown) + " 件";
    return text;
}

} // namespace

bool TMediaReadController::Merge(const fs::path& source, const fs::path& destination) {
    m_source = source;
    m_destination = destination;
    m_merged.clear();

    const fs::path top = sourceTopFile();
    const TMediumInfo first = top.empty() ? TMediumInfo{} : MediumInfoOf(top);
    // The first medium needs a usable top file with positive number and count.
    if (!first.Usable || first.Number <= 0 || first.Count <= 0) {
        m_ui.ShowMessage(TMessageKind::Warning, kBrokenIndexMessage);
        return false;
    }
    // The copy is made under a hidden name and renamed when complete; a leftover of a killed merge of
    // the same name goes first.
    const fs::path partial = partialName(m_destination);
    removeTree(partial);
    // A fresh merger, so left-out entries and listings from an earlier merge are not carried over.
    m_merger = TMediaMerger();
    m_merger.CopyFile = m_copier;
    // The real destination is excluded so that, if it lies inside the source, it is not copied.
    m_merger.ExcludedFolders = {m_destination};
    m_merger.SetDestination(partial);
    m_merger.SetSource(m_source);
    if (exceedsFreeSpace(m_merger.TotalSize(), m_drives.FreeSpace(m_destination))) {
        m_ui.ShowMessage(TMessageKind::Warning, noSpaceForFirstMedium(m_drives.DriveName(m_destination)));
        return false;
    }
    // A private folder for the reference copy is made only when no temp folder is set; Cleanup
    // removes it on every exit and clears the member.
    if (m_tempFolder.empty())
        m_privateFolder = makePrivateFolder();
    struct Cleanup {
        fs::path& folder;
        ~Cleanup() {
            if (!folder.empty())
                removeTree(folder);
            folder.clear();
        }
    } cleanup{m_privateFolder};
    // However the merge ends without a finished copy (the user stops, a copy fails, or an exception from
    // the disc or the front end passes through), neither the working copy nor the destination stays.
    struct Unfinished {
        TMediaReadController& self;
        const fs::path& partial;
        bool finished = false;
        ~Unfinished() {
            // Declared after Cleanup, so this runs first. OnProgress is cleared because it
            // captures the local progress by reference.
            self.m_merger.OnProgress = nullptr;
            self.m_merged.clear();
            if (finished)
                return;
            removeTree(partial);
            removeTree(self.m_destination);
            self.m_source.clear();
            self.m_destination.clear();
        }
    } unfinished{*this, partial};

    TCopyProgress progress;
    progress.Caption = kMergeCaption;
    progress.FileMax = m_merger.FileCount();
    progress.MediaMax = first.Count;
    progress.MediaPosition = 1;
    progress.DiskName = m_source.string();
    m_ui.ShowProgress(progress);
    // Counts and names each file as CopyTree reports it.
    m_merger.OnProgress = [&](const std::string& fileName) {
        ++progress.FilePosition;
        progress.FileName = fileName;
        m_ui.UpdateProgress(progress);
    };

    bool ok = false;
    std::string failure;
    while (true) {
        std::error_code ec;
        // Each pass overwrites the reference copy with this medium's top file, so the next medium
        // is validated against it.
        fs::create_directories(ReferenceCopyPath().parent_path(), ec);
        if (!copyFileOverwrite(sourceTopFile(), ReferenceCopyPath())) {
            failure = pathToUtf8(ReferenceCopyPath()) + " をコピーできませんでした。";
            break;
        }
        if (!m_merger.CopyTree(m_source)) {
            failure = m_merger.Error();
            break;
        }
        const TMediumInfo copied = MediumInfoOf(sourceTopFile());
        m_merged.push_back(copied.Number);
        // The merge completes when the number of merged media reaches the count in this medium's
        // top file, for example the third accepted medium of 3.
        if (copied.Count == static_cast<int>(m_merged.size())) {
            ok = true;
            break;
        }
        if (!askForNextMedium(progress, first.Count))
            break;
    }
    // A final step so the progress bar reaches its end before it closes.
    ++progress.FilePosition;
    m_ui.UpdateProgress(progress);
    m_ui.CloseProgress();

    if (!failure.empty())
        m_ui.ShowMessage(TMessageKind::Warning, failure + "\r\n\r\n結合することができませんでした。");
    if (ok) {
        // The copy is finished before it is announced: a copy that fails here is reported and removed
        // without ever having been called done, and one announced as done is never removed.
        try {
            const fs::path target = m_destination;
            // finish edits the working copy, so the destination is pointed at the partial folder
            // while it runs.
            m_destination = partial;
            finish();
            m_destination = target;
            std::error_code ec;
            // Removes only an empty folder; any error is dropped here, and ec then reports the
            // rename.
            fs::remove(m_destination, ec); // the empty folder made for the merge
            fs::rename(partial, m_destination, ec);
            if (ec)
                throw VeritanError(pathToUtf8(m_destination) + " を作成できませんでした。\r\n（" + ec.message() + "）");
            unfinished.finished = true; // in its place now: nothing that follows may remove it
        } catch (const std::exception& error) {
            // Restores the caller's destination in case finish threw while m_destination named the
            // partial folder, so Unfinished removes the right folders.
            m_destination = destination;
            m_ui.ShowMessage(TMessageKind::Warning, error.what());
            ok = false;
        }
        if (ok && !m_merger.LeftOut().empty())
            m_ui.ShowMessage(TMessageKind::Warning, leftOutMessage(m_merger.LeftOut()));
        if (ok)
            m_ui.ShowMessage(TMessageKind::Information, "結合が終了しました。");
    }
    // On success finished is already true; on any failure Unfinished removes the working copy and
    // the destination.
    unfinished.finished = ok;
    return ok;
}

} // namespace veritan
