#include "check/DeliverableCheck.h"

#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/ProgramFolders.h"
#include "base/Text.h"
#include "base/Xml.h"
#include "check/PdfInspection.h"
#include "inspection/InspectData.h"
#include "model/EntityTree.h"
#include "reading/MediaMerge.h"
#include "reading/ReadSequence.h"
#include "reading/XmlContainer.h"
#include "standards/OwnerData.h"
#include "standards/StructureManager.h"
#include "thumbnails/Bitmap.h"
#include "thumbnails/ImageIo.h"
#include "thumbnails/JpegSource.h"

// The transition macro only silences the library's notice about its smart pointers.
#define POINTERHOLDER_TRANSITION 4

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace veritan {

namespace fs = std::filesystem;

namespace {

// ---- text helpers -------------------------------------------------------------------------------

std::size_t codePointCount(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

bool isBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

bool isHalfWidthAlphanumericText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F; });
}

bool isNumberText(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    std::size_t digits = 0, dots = 0;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && dots++ == 0)
            continue;
        else
            return false;
    }
    return digits > 0;
}

// Whether a code point (below U+10000) is one of JIS X 0208 or JIS X 0201 Latin: its CP932 form is a
// single byte below 0x80 or a double-byte code in the JIS X 0208 rows. Machine-dependent codes of CP932
// (NEC row 13, the IBM extensions in both places, user-defined codes) and the half-width katakana are
// what deliverables must not use. Every value of every record passes here, so each code point is
// converted once per process and remembered.
bool isJisCharacter(char32_t cp, std::string_view utf8) {
    static std::atomic<std::uint8_t> known[0x10000]; // 0 not yet known, 1 allowed, 2 not allowed
    if (cp < 0x10000)
        if (const std::uint8_t k = known[cp].load(std::memory_order_relaxed))
            return k == 1;
    std::string bytes;
    bool ok = tryUtf8ToCp932(utf8, bytes, nullptr) && !bytes.empty();
    if (ok) {
        const unsigned char b = static_cast<unsigned char>(bytes[0]);
        ok = bytes.size() == 1 ? !(b >= 0xA1 && b <= 0xDF)
                               : (b >= 0x81 && b <= 0x84) || (b >= 0x88 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA);
    }
    if (cp < 0x10000)
        known[cp].store(ok ? 1 : 2, std::memory_order_relaxed);
    return ok;
}

// The first character that is neither JIS X 0208 nor JIS X 0201 Latin, as text; empty when all are.
std::string firstBadCharacter(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
                return "制御文字";
            ++i;
            continue;
        }
        const std::size_t len = std::min<std::size_t>((c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4, utf8.size() - i);
        char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        const std::string_view ch = utf8.substr(i, len);
        if (!isJisCharacter(cp, ch))
            return std::string(ch);
        i += len;
    }
    return {};
}

std::string upper(std::string_view text) {
    return toUpperAscii(text);
}

// Whether a DTD name is among a structure's (some are patterns, "*_B04.DTD", the folder's own prefix
// standing for the '*').
bool dtdListed(const std::vector<std::string>& dtds, const std::string& name) {
    return std::any_of(dtds.begin(), dtds.end(), [&](const std::string& d) { return wildcardMatch(d, name); });
}

std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : upper(name.substr(dot + 1));
}

// Relative path from root with '/', or empty when path does not lie below root.
std::string relativeTo(const fs::path& path, const fs::path& root) {
    const std::string p = path.generic_string();
    std::string r = root.generic_string();
    if (!r.empty() && r.back() != '/')
        r += '/';
    if (p.size() > r.size() && p.compare(0, r.size(), r) == 0)
        return p.substr(r.size());
    return {};
}

// A root as compared with the roots the reader recorded: normal form, no trailing separator.
std::string comparableRoot(const fs::path& root) {
    std::string text = root.lexically_normal().generic_string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// ---- the check ---------------------------------------------------------------------------------------

struct DiscFile {
    std::string relative; // as on disc, '/' between names
    std::string key;      // upper case relative path
    std::size_t medium = 0;
    std::string_view name() const {
        const std::size_t slash = relative.rfind('/');
        return slash == std::string::npos ? std::string_view(relative) : std::string_view(relative).substr(slash + 1);
    }
};

// The structure's elements by name, for one pass over a record's children.
struct TemplateIndex {
    std::unordered_map<std::string_view, std::size_t> byName;
    // Per element of the structure, in its order:
    std::vector<const TEdlField*> fields; // the field, or null for a group
    std::vector<const TCategory*> groups; // the group, or null for a field
    std::vector<char> mayOwn;             // a group whose element can be an entity's own node (a file)
    std::vector<char> required;           // a group the record must hold
};

// What a worker of the record pass collects; merged in order when the workers are done.
struct Sink {
    std::vector<TCheckFinding> findings;
    std::vector<std::size_t> named; // candidates (unreferenced files) that a value names
};
thread_local Sink* t_sink = nullptr;

struct FileJob {
    enum Kind { Photo, Pdf, Cad } kind;
    const DiscFile* file;
    const TCustomEntity* entity;
};

class Checker {
public:
    Checker(const TInspectData& data, const std::vector<fs::path>& roots, const TCheckOptions& options)
        : m_data(data), m_roots(roots), m_options(options) {
        for (const auto& root : m_roots) {
            std::string prefix = root.native();
            if (!prefix.empty() && prefix.back() != fs::path::preferred_separator)
                prefix += fs::path::preferred_separator;
            m_rootPrefixes.push_back(std::move(prefix));
        }
    }

    TCheckResult run();

private:
    void add(const char* rule, const TCustomEntity* entity, std::string file, std::string element,
             std::string message, std::optional<TCheckLevel> cap = std::nullopt);
    void loadRules();
    void indexTree(const TCustomEntity& entity);
    std::shared_ptr<const PathResolver> listingOf(const fs::path& root) const;
    void listDisc();
    void checkFilesMissing();
    void collectCandidates();
    void noteNamedInData(const std::string& topFolder, std::string_view value);
    void checkUnreferenced();
    void checkNames();
    void checkManagementFiles();
    void checkRecords();
    void indexTemplate(const TCategory& tmpl, const std::string& structure, const std::string& path);
    void walkRecord(const TCategory& tmpl, pugi::xml_node node, const TCustomEntity* entity,
                    const std::string& topFolder);
    void checkValue(const TEdlField& field, const std::string& value, const TCustomEntity* entity,
                    const std::string& topFolder);
    void checkSerials();
    void checkIndexFacts();
    void loadPeriod();
    void checkMedia();
    void runFileJobs();
    void checkPhoto(const FileJob& job, std::vector<TCheckFinding>& out);
    void checkPdf(const FileJob& job, std::vector<TCheckFinding>& out);
    void checkCad(const FileJob& job, std::vector<TCheckFinding>& out);
    fs::path pathOf(const DiscFile& file) const;
    // The path of a file below one of the media, '/' between names; empty when it lies on none.
    std::string relativeOnMedia(const std::string& native) const;
    TCheckFinding make(const char* rule, const TCustomEntity* entity, std::string file, std::string element,
                       std::string message, std::optional<TCheckLevel> cap = std::nullopt) const;
    std::string entityFile(const TCustomEntity* entity) const;

    const TInspectData& m_data;
    std::vector<fs::path> m_roots;
    std::vector<std::string> m_rootPrefixes; // the roots' native paths with a separator after them
    const TCheckOptions& m_options;
    TCheckRules m_main;                         // the deliverable's own standard
    std::vector<TCheckRules> m_applied;         // every applied standard, in order
    std::vector<TCheckFinding> m_findings;
    std::vector<TCheckFinding> m_fileFindings; // of the files' contents
    std::unordered_map<const void*, const TCustomEntity*> m_byNode; // XML node -> file entity
    std::unordered_map<const void*, const TEdlFolder*> m_folderOfDocument; // XML document -> folder
    std::unordered_map<std::string, const TEdlFile*> m_fileByKey;          // upper path on disc -> file
    std::unordered_set<std::string> m_folderKeys;                           // upper paths of folder entities
    // Files on the media that no entity or management file stands for, by upper-case name, and those of
    // them that a value of the management information names (in the same top-level folder).
    struct Candidate {
        const DiscFile* file;
        std::string top;
    };
    std::vector<Candidate> m_candidates;
    std::unordered_map<std::string, std::vector<std::size_t>> m_candidateNames;
    std::vector<std::size_t> m_named;
    std::vector<bool> m_candidateNamed;
    std::unordered_set<std::string> m_unreferenced; // paths of the files reported as unreferenced
    std::vector<DiscFile> m_disc;
    std::vector<const TEdlFile*> m_files;
    std::vector<const TCustomEntity*> m_withNode;
    // Made before the records are walked, only read while they are.
    std::unordered_map<const TCategory*, TemplateIndex> m_templates;
    std::unordered_set<std::string_view> m_entityNodeNames; // element names of the file entities' nodes
    std::string m_periodStart, m_periodEnd; // the works period, when the index file gives a valid one
};

TCheckFinding Checker::make(const char* rule, const TCustomEntity* entity, std::string file, std::string element,
                            std::string message, std::optional<TCheckLevel> cap) const {
    TCheckFinding f;
    f.Rule = rule;
    f.Level = m_main.LevelOf(rule);
    if (cap && f.Level != TCheckLevel::Off && static_cast<int>(*cap) > static_cast<int>(f.Level))
        f.Level = *cap;
    f.Entity = entity;
    f.File = file.empty() ? entityFile(entity) : std::move(file);
    f.Element = std::move(element);
    f.Message = std::move(message);
    return f;
}

void Checker::add(const char* rule, const TCustomEntity* entity, std::string file, std::string element,
                  std::string message, std::optional<TCheckLevel> cap) {
    TCheckFinding f = make(rule, entity, std::move(file), std::move(element), std::move(message), cap);
    if (f.Level != TCheckLevel::Off)
        (t_sink ? t_sink->findings : m_findings).push_back(std::move(f));
}

std::string Checker::relativeOnMedia(const std::string& native) const {
    // Plain text comparison first (the reader builds the paths from the same roots); a path met another
    // way (through a link) is compared by its components.
    for (const std::string& prefix : m_rootPrefixes) {
        if (native.size() > prefix.size() && native.compare(0, prefix.size(), prefix) == 0) {
            std::string rel = native.substr(prefix.size());
            std::replace(rel.begin(), rel.end(), '\\', '/');
            return rel;
        }
    }
    for (const auto& root : m_roots) {
        std::string rel = relativeTo(fs::path(native), root);
        if (!rel.empty())
            return rel;
    }
    return {};
}

std::string Checker::entityFile(const TCustomEntity* entity) const {
    const TEdlFile* file = asFile(entity);
    if (!file || !file->DeliveredFile || file->DeliveredFile->Path.empty())
        return {};
    return relativeOnMedia(file->DeliveredFile->Path);
}

void Checker::loadRules() {
    const TDataInfo& info = m_data.DataInfo();
    TSTDNavigator navigator;
    try {
        navigator.LoadOwnerData(OwnerDataFolder(info.OwnerType).string());
    } catch (const std::exception&) {
    }
    for (const auto& book : info.Books) {
        std::optional<TCheckRules> rules;
        const std::string folder = navigator.StandardFolder(book->Kind);
        if (!folder.empty())
            rules = LoadCheckRules(folder);
        if (!rules) {
            rules = TCheckRules{};
            rules->Code = book->Kind;
        }
        m_applied.push_back(std::move(*rules));
    }
    if (!m_applied.empty())
        m_main = m_applied.front();
}

void Checker::indexTree(const TCustomEntity& entity) {
    if (entity.Node) {
        m_withNode.push_back(&entity);
        if (asFile(&entity)) {
            // A file's node is a group of its record's, met while the record is walked.
            m_byNode[entity.Node.internal_object()] = &entity;
            m_entityNodeNames.insert(std::string_view(entity.Node.name()));
        } else {
            // Files lie in the document of their record, met before them.
            const TEdlFolder* folder = asFolder(&entity);
            if (!folder)
                folder = FolderOf(&entity);
            auto root = entity.Node.root().internal_object();
            if (folder && !m_folderOfDocument.count(root))
                m_folderOfDocument[root] = folder;
        }
    }
    if (const TEdlFolder* folder = asFolder(&entity)) {
        std::string path = folder->GetPath();
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        m_folderKeys.insert(upper(path));
    }
    if (const TEdlFile* file = asFile(&entity)) {
        m_files.push_back(file);
        if (file->DeliveredFile && !file->DeliveredFile->Path.empty()) {
            const std::string rel = relativeOnMedia(file->DeliveredFile->Path);
            if (!rel.empty())
                m_fileByKey.emplace(upper(rel), file);
        }
    }
    if (const TCustomEntityNode* node = asNode(&entity))
        for (const auto& child : node->Children)
            indexTree(*child);
}

std::shared_ptr<const PathResolver> Checker::listingOf(const fs::path& root) const {
    // The reader's listing of that medium, the latest when it was read more than once.
    const std::string wanted = comparableRoot(root);
    const auto& media = m_data.DataInfo().Media;
    for (auto it = media.rbegin(); it != media.rend(); ++it)
        if (it->Listing && comparableRoot(pathFromUtf8(it->Root)) == wanted)
            return it->Listing;
    return std::make_shared<PathResolver>(root);
}

void Checker::listDisc() {
    for (std::size_t m = 0; m < m_roots.size(); ++m) {
        const std::shared_ptr<const PathResolver> listing = listingOf(m_roots[m]);
        // Folders to list, as paths from the medium's root with '/' after each name. A folder the reader
        // did not look into is listed now.
        std::vector<std::string> pending{std::string()};
        while (!pending.empty()) {
            const std::string prefix = std::move(pending.back());
            pending.pop_back();
            for (PathResolver::Entry& entry : listing->entries(prefix)) {
                if (entry.isLink)
                    continue; // a link is not followed: the reader does not follow it either
                if (entry.isFolder) {
                    pending.push_back(prefix + entry.name + '/');
                    continue;
                }
                DiscFile f;
                f.relative = prefix;
                f.relative += entry.name;
                f.key = upper(f.relative);
                f.medium = m;
                m_disc.push_back(std::move(f));
            }
        }
    }
    std::sort(m_disc.begin(), m_disc.end(), [](const DiscFile& a, const DiscFile& b) {
        return a.medium != b.medium ? a.medium < b.medium : a.key < b.key;
    });
}

void Checker::checkFilesMissing() {
    for (const TEdlFile* file : m_files) {
        if (file->PaperDelivered || !file->DeliveredFile)
            continue;
        if (file->DeliveredFile->MediaNo >= 0 || file->DeliveredFile->Found)
            continue;
        add("file-missing", file, {}, {},
            "管理ファイルに記載されたファイル「" + file->Name + "」が媒体にありません。");
    }
}

void Checker::collectCandidates() {
    // Files that the reading knows: every file entity, every management file with the DTD and style
    // sheet beside it, the index and binder files. What is left may still be named in management
    // information without becoming an entity (reference drawings): the record pass looks for that.
    std::unordered_set<std::string> managementFolders;
    std::unordered_set<std::string> known;
    const TXMLContainer& container = XMLContainer();
    for (std::size_t i = 0; i < container.Count(); ++i) {
        const std::string rel = relativeOnMedia(container.Items(i).path().native());
        if (rel.empty())
            continue;
        known.insert(upper(rel));
        const std::size_t slash = rel.rfind('/');
        managementFolders.insert(upper(slash == std::string::npos ? std::string() : rel.substr(0, slash)));
    }
    managementFolders.insert("");
    // The index and binder files are read from a copy in the work folder.
    for (const auto& root : m_roots) {
        const fs::path index = FirstIndexFile(root);
        if (!index.empty())
            known.insert(upper(index.filename().string()));
    }
    known.insert("BINDER.XML");
    for (const DiscFile& file : m_disc) {
        if (m_fileByKey.count(file.key) || known.count(file.key))
            continue;
        const std::size_t slash = file.key.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.key.substr(0, slash);
        const std::string name = slash == std::string::npos ? file.key : file.key.substr(slash + 1);
        const std::string ext = extensionOf(name);
        if (managementFolders.count(folder) && (ext == "DTD" || ext == "XSL"))
            continue; // the DTD and style sheet of a management file
        const std::size_t first = file.key.find('/');
        m_candidateNames[name].push_back(m_candidates.size());
        m_candidates.push_back({&file, first == std::string::npos ? std::string() : file.key.substr(0, first)});
    }
    m_candidateNamed.assign(m_candidates.size(), false);
}

void Checker::noteNamedInData(const std::string& topFolder, std::string_view value) {
    if (m_candidateNames.empty())
        return;
    auto found = m_candidateNames.find(upper(value));
    if (found == m_candidateNames.end())
        return;
    for (std::size_t index : found->second)
        if (m_candidates[index].top == topFolder)
            (t_sink ? t_sink->named : m_named).push_back(index);
}

void Checker::checkUnreferenced() {
    for (std::size_t index : m_named)
        m_candidateNamed[index] = true;
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        if (m_candidateNamed[i])
            continue;
        const DiscFile& file = *m_candidates[i].file;
        m_unreferenced.insert(file.relative);
        add("file-unreferenced", nullptr, file.relative, {},
            "どの管理ファイルにも記載されていないファイル「" + file.relative + "」があります。");
    }
}

void Checker::checkNames() {
    const bool longNames = m_main.LongNames;
    auto badChars = [&](const std::string& name) {
        for (char c : name) {
            const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || (longNames && c == '-');
            if (!ok)
                return true;
        }
        return false;
    };
    std::vector<std::pair<std::string, std::regex>> patterns;
    for (const auto& rule : m_main.FileNames)
        try {
            patterns.emplace_back(rule.Folder, std::regex(rule.Pattern));
        } catch (const std::regex_error&) {
        }
    for (const auto& rules : m_applied)
        for (const auto& rule : rules.FileNames)
            if (std::none_of(patterns.begin(), patterns.end(), [&](const auto& p) { return p.first == rule.Folder; }))
                try {
                    patterns.emplace_back(rule.Folder, std::regex(rule.Pattern));
                } catch (const std::regex_error&) {
                }
    static const std::regex cadOld("[SDCMR][0-9A-Z][0-9A-Z]{2}[0-9]{3}[0-9A-Z]");
    static const std::regex cadNew("[0-9]{3}[SDCMR][0-9A-Z][0-9A-Z]{2}[0-9A-Z]");

    std::set<std::string> foldersSeen;
    std::string_view lastFolder; // of the file before: the files of a folder come one after another
    for (const DiscFile& file : m_disc) {
        const std::string_view folderKey = std::string_view(file.key).substr(0, file.key.rfind('/') + 1);
        const bool sameFolder = folderKey == lastFolder && !folderKey.empty();
        lastFolder = folderKey;
        // Folders on the way, once each.
        std::size_t start = 0;
        for (std::size_t slash = sameFolder ? std::string::npos : file.relative.find('/'); slash != std::string::npos;
             slash = file.relative.find('/', slash + 1)) {
            const std::string folderPath = file.relative.substr(0, slash);
            if (foldersSeen.insert(upper(folderPath)).second) {
                const std::string name = upper(file.relative.substr(start, slash - start));
                if (badChars(name) || name.size() > 8)
                    add("name-rule", nullptr, folderPath, {},
                        "フォルダ名「" + file.relative.substr(start, slash - start) +
                            "」は半角英大文字・数字・\"_\" の 8 文字以内ではありません。");
            }
            start = slash + 1;
        }
        auto found = m_fileByKey.find(file.key);
        const TEdlFile* entity = found == m_fileByKey.end() ? nullptr : found->second;
        // A referenced file is judged by the name its management file gives; others by the disc name.
        const std::string given = entity ? entity->Name : upper(file.name());
        const std::size_t dot = given.rfind('.');
        const std::string base = dot == std::string::npos ? given : given.substr(0, dot);
        const std::string ext = dot == std::string::npos ? std::string() : given.substr(dot + 1);
        const std::size_t maxExt = longNames ? 4 : 3;
        if (badChars(base) || badChars(ext) || base.empty() || base.size() > 8 || ext.size() > maxExt ||
            given.find('.') != dot) {
            add("name-rule", entity, file.relative, {},
                "ファイル名「" + given + "」は半角英大文字・数字・\"_\" の " + (longNames ? "8.4" : "8.3") +
                    " 形式ではありません。");
            continue;
        }
        const std::size_t slash = file.key.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.key.substr(0, slash);
        const std::string upperName = upper(given);
        for (const auto& [patternFolder, pattern] : patterns)
            if (folder == patternFolder && !std::regex_match(upperName, pattern))
                add("name-rule", entity, file.relative, {},
                    "ファイル名「" + given + "」は " + patternFolder + " の命名規則に合いません。");
        const std::size_t first = file.key.find('/');
        const std::string top = first == std::string::npos ? std::string() : file.key.substr(0, first);
        const std::string upperExt = upper(ext);
        const bool cadExt = upperExt == "P21" || upperExt == "P2Z" || upperExt == "SFC" || upperExt == "SFZ";
        if (cadExt && slash == first &&
            std::find(m_main.CadFolders.begin(), m_main.CadFolders.end(), top) != m_main.CadFolders.end()) {
            const std::string upperBase = upper(base);
            if (!std::regex_match(upperBase, cadOld) && !std::regex_match(upperBase, cadNew))
                add("name-rule", entity, file.relative, {},
                    "図面ファイル名「" + given + "」は CAD 製図基準の命名規則に合いません。");
        }
    }
}

// ---- management files ---------------------------------------------------------------------------------

// The system identifier of the file's DOCTYPE; empty when it has none.
std::string declaredDtd(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(2048, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::size_t doctype = head.find("<!DOCTYPE");
    if (doctype == std::string::npos)
        return {};
    const std::size_t system = head.find("SYSTEM", doctype);
    const std::size_t end = head.find('>', doctype);
    if (system == std::string::npos || end == std::string::npos || system > end)
        return {};
    std::size_t q1 = head.find_first_of("\"'", system);
    if (q1 == std::string::npos || q1 > end)
        return {};
    const std::size_t q2 = head.find(head[q1], q1 + 1);
    if (q2 == std::string::npos || q2 > end)
        return {};
    return head.substr(q1 + 1, q2 - q1 - 1);
}

bool existsIgnoringCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    const std::string wanted = upper(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (upper(it->path().filename().string()) == wanted)
            return true;
    return false;
}

void Checker::checkManagementFiles() {
    const TXMLContainer& container = XMLContainer();
    for (std::size_t i = 0; i < container.Count(); ++i) {
        const XmlFile& xml = container.Items(i);
        auto found = m_folderOfDocument.find(xml.doc().internal_object());
        if (found == m_folderOfDocument.end())
            continue; // binder information and other files no folder reads records from
        const TEdlFolder* folder = found->second;
        // The folder's own management file has the folder's structure; a further file read for the
        // folder (a list beside the records) is named after its structure.
        std::string structure = folder->Property.Attr;
        if (!equalsIgnoreCaseAscii(xml.path().filename().string(), folder->Property.XMLName))
            structure = upper(xml.path().stem().string());
        if (xml.path().empty())
            continue;
        // Structure names repeat across standards (a geology OTHRS beside the construction OTHRS): the
        // applied standard whose file of that structure declares this DTD governs it, else the first
        // that has the structure.
        const std::string dtd = declaredDtd(xml.path());
        const std::string dtdName = upper(fs::path(dtd).filename().string());
        const TCheckRules* governing = nullptr;
        for (const auto& applied : m_applied) {
            auto st = applied.Structures.find(structure);
            if (st == applied.Structures.end())
                continue;
            if (!governing)
                governing = &applied;
            if (dtdListed(st->second.Dtds, dtdName)) {
                governing = &applied;
                break;
            }
        }
        if (!governing)
            continue; // a file the standards' data does not describe (exchange data and the like)
        const TCheckRules& rules = *governing;
        auto s = rules.Structures.find(structure);
        std::string shown = xml.path().filename().string();
        for (const auto& root : m_roots) {
            std::string rel = relativeTo(xml.path(), root);
            if (!rel.empty()) {
                shown = rel;
                break;
            }
        }
        if (dtd.empty()) {
            add("dtd-version", folder, shown, {}, "管理ファイル「" + shown + "」に DTD の宣言がありません。");
        } else {
            if (!existsIgnoringCase(xml.path().parent_path(), fs::path(dtd).filename().string()))
                add("dtd-version", folder, shown, {},
                    "管理ファイル「" + shown + "」が宣言する DTD「" + dtd + "」が同じフォルダにありません。");
            if (!s->second.Dtds.empty() && !dtdListed(s->second.Dtds, dtdName)) {
                std::string expected;
                for (const auto& d : s->second.Dtds)
                    expected += (expected.empty() ? "" : "、") + d;
                add("dtd-version", folder, shown, {},
                    "管理ファイル「" + shown + "」の DTD「" + dtd + "」は適用要領基準の DTD (" + expected +
                        ") ではありません。");
            }
        }
        if (!s->second.LabelElement.empty() && !rules.Label.empty()) {
            pugi::xml_node label = FindNodeDeep(xml.documentElement(), s->second.LabelElement);
            const std::string value = label ? std::string(label.child_value()) : std::string();
            if (label && !rules.LabelFits(value))
                add("standard-label", folder, shown, s->second.LabelElement,
                    "「" + s->second.LabelElement + "」が「" + value + "」です (読み込んだ要領基準は「" +
                        rules.Label + "」)。");
        }
    }
}

// ---- records -----------------------------------------------------------------------------------------

void Checker::checkValue(const TEdlField& field, const std::string& value, const TCustomEntity* entity,
                         const std::string& topFolder) {
    const TElementAttr& attr = field.Attr;
    const std::string& name = field.Name;
    if (isBlankText(value)) {
        if (attr.Need == 1)
            add("element-required", entity, {}, name, "必須項目「" + name + "」が空です。");
        return;
    }
    const std::string bad = firstBadCharacter(value);
    if (!bad.empty())
        add("character-set", entity, {}, name,
            "「" + name + "」に使えない文字「" + bad + "」があります (機種依存文字・半角カナなど)。");
    switch (attr.DataType) {
    case 1:
        // Full-width text: no half-width letter, digit, sign or blank (half-width katakana is the
        // character-set rule's). Line breaks and tabs of a long text are no characters of it.
        if (std::any_of(value.begin(), value.end(), [](char ch) {
                const unsigned char u = static_cast<unsigned char>(ch);
                return u < 0x80 && u != '\t' && u != '\r' && u != '\n';
            }))
            add("element-type", entity, {}, name, "「" + name + "」は全角文字で記入します: 「" + value + "」");
        break;
    case 2:
        if (!isHalfWidthAlphanumericText(value))
            add("element-type", entity, {}, name, "「" + name + "」は半角英数字で記入します: 「" + value + "」");
        else if (value.find('.') != std::string::npos)
            noteNamedInData(topFolder, value);
        break;
    case 4:
        if (!isNumberText(value))
            add("element-type", entity, {}, name, "「" + name + "」は数値で記入します: 「" + value + "」");
        break;
    case 5:
        if (!IsValidCheckDate(value))
            add("element-type", entity, {}, name,
                "「" + name + "」は実在する日付 CCYY-MM-DD で記入します: 「" + value + "」");
        else if (!m_periodStart.empty() && (value < m_periodStart || value > m_periodEnd) &&
                 std::find(m_main.Within.begin(), m_main.Within.end(), name) != m_main.Within.end())
            add("date-range", entity, {}, name,
                "「" + name + "」" + value + " が工期 (" + m_periodStart + "～" + m_periodEnd + ") の外です。");
        break;
    default:
        break;
    }
    if (attr.Length > 0 && codePointCount(value) > static_cast<std::size_t>(attr.Length))
        add("element-length", entity, {}, name,
            "「" + name + "」が " + std::to_string(codePointCount(value)) + " 文字です (" +
                std::to_string(attr.Length) + " 文字以内)。");
}

void Checker::indexTemplate(const TCategory& tmpl, const std::string& structure, const std::string& path) {
    if (m_templates.count(&tmpl))
        return;
    // The groups a record must hold, from the first applied standard that describes the structure's.
    const std::map<std::string, bool>* groups = nullptr;
    for (const auto& rules : m_applied) {
        auto st = rules.Structures.find(structure);
        if (st != rules.Structures.end() && !st->second.Groups.empty()) {
            groups = &st->second.Groups;
            break;
        }
    }
    TemplateIndex& index = m_templates[&tmpl];
    const std::size_t count = tmpl.Elements.Count();
    index.fields.assign(count, nullptr);
    index.groups.assign(count, nullptr);
    index.mayOwn.assign(count, 0);
    index.required.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const TCustomElement& element = tmpl.Elements.Items(i);
        index.byName.emplace(element.Name, i); // the first of a name wins
        if (auto* field = dynamic_cast<const TEdlField*>(&element)) {
            index.fields[i] = field;
        } else if (auto* group = dynamic_cast<const TCategory*>(&element)) {
            index.groups[i] = group;
            index.mayOwn[i] = m_entityNodeNames.count(element.Name) ? 1 : 0;
            const std::string groupPath = path + "/" + element.Name;
            if (groups) {
                auto found = groups->find(groupPath);
                index.required[i] = found != groups->end() && found->second ? 1 : 0;
            }
            indexTemplate(*group, structure, groupPath);
        }
    }
}

void Checker::walkRecord(const TCategory& tmpl, pugi::xml_node node, const TCustomEntity* entity,
                         const std::string& topFolder) {
    // One pass over the record's children, each looked up in the structure (children mostly come in
    // the structure's order, so the element after the last one met is tried first); then the mandatory
    // fields and groups that were not met. Mandatory fields of a group that is absent are not looked
    // for: the group is reported when it is mandatory itself.
    const TemplateIndex& index = m_templates.at(&tmpl);
    const std::size_t count = index.fields.size();
    std::array<bool, 64> seenFixed{};
    std::vector<bool> seenMore(count > seenFixed.size() ? count : 0, false);
    auto seen = [&](std::size_t i) -> bool { return count > seenFixed.size() ? seenMore[i] : seenFixed[i]; };
    auto see = [&](std::size_t i) {
        if (count > seenFixed.size())
            seenMore[i] = true;
        else
            seenFixed[i] = true;
    };
    std::size_t expected = 0;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* name = c.name();
        std::size_t at;
        if (expected < count && tmpl.Elements.Items(expected).Name == name) {
            at = expected;
        } else {
            auto found = index.byName.find(std::string_view(name));
            if (found == index.byName.end())
                continue; // an element the structure does not know is left to the reader
            at = found->second;
        }
        expected = at + 1;
        see(at);
        if (const TEdlField* field = index.fields[at]) {
            checkValue(*field, c.child_value(), entity, topFolder);
        } else if (const TCategory* group = index.groups[at]) {
            const TCustomEntity* owner = entity;
            if (index.mayOwn[at]) {
                auto found = m_byNode.find(c.internal_object());
                if (found != m_byNode.end())
                    owner = found->second;
            }
            walkRecord(*group, c, owner, topFolder);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (seen(i))
            continue;
        const std::string& name = tmpl.Elements.Items(i).Name;
        if (index.byName.at(name) != i)
            continue; // a repeated name is met through its first
        if (const TEdlField* field = index.fields[i]) {
            if (field->Attr.Need == 1)
                add("element-required", entity, {}, name, "必須項目「" + name + "」がありません。");
        } else if (index.required[i]) {
            add("element-required", entity, {}, name, "必須項目「" + name + "」(グループ) がありません。");
        }
    }
}

void Checker::checkRecords() {
    const TInfoManager& info = m_data.InfoManager();
    struct Work {
        const TCustomEntity* entity;
        const TEdlInfo* tmpl;
        std::string top;
    };
    std::vector<Work> work;
    std::unordered_map<const TEdlFolder*, std::string> tops; // top-level folder of each folder
    for (const TCustomEntity* entity : m_withNode) {
        if (asFile(entity))
            continue; // walked with the record that holds it
        const TEdlFolder* folder = asFolder(entity);
        if (!folder)
            folder = FolderOf(entity);
        if (!folder)
            continue;
        const std::string& structure = folder->Property.Attr;
        if (structure.empty() || !info.HasStructure(structure))
            continue;
        const TEdlInfo* tmpl = nullptr;
        try {
            tmpl = &info.FindStructure(structure, TStructureVariant::Base);
        } catch (const std::exception&) {
            continue;
        }
        // A structure is named after the element it describes: the record, or the root of a file
        // described whole (the index file). A folder whose node is the root of a file of records
        // leaves the records to their own entities.
        if (tmpl->Name != entity->Node.name())
            continue;
        auto top = tops.find(folder);
        if (top == tops.end()) {
            std::string path = folder->GetPath();
            std::replace(path.begin(), path.end(), '\\', '/');
            const std::size_t first = path.find('/');
            top = tops.emplace(folder, upper(first == std::string::npos ? path : path.substr(0, first))).first;
        }
        work.push_back({entity, tmpl, top->second});
        indexTemplate(*tmpl, structure, tmpl->Name);
    }
    // Records are independent: contiguous runs of them go to the workers, whose findings are joined in
    // the runs' order, so the result does not depend on the number of threads.
    unsigned threads = m_options.Threads ? m_options.Threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::clamp<std::size_t>(work.size() / 500, 1, threads));
    std::vector<Sink> sinks(threads);
    Sink* const outer = t_sink;
    auto run = [&](unsigned t) {
        t_sink = &sinks[t];
        const std::size_t begin = work.size() * t / threads, end = work.size() * (t + 1) / threads;
        for (std::size_t k = begin; k < end; ++k)
            walkRecord(*work[k].tmpl, work[k].entity->Node, work[k].entity, work[k].top);
        t_sink = outer;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(run, t);
    run(0);
    for (auto& thread : pool)
        thread.join();
    auto& findings = outer ? outer->findings : m_findings;
    auto& named = outer ? outer->named : m_named;
    for (Sink& sink : sinks) {
        for (auto& f : sink.findings)
            findings.push_back(std::move(f));
        named.insert(named.end(), sink.named.begin(), sink.named.end());
    }
}

void Checker::checkSerials() {
    if (m_main.SerialElement.empty())
        return;
    // The records of each folder in the order of its management file (binders regroup them in the
    // tree), with their serial numbers.
    std::vector<std::vector<const TCustomEntity*>> byFolder; // folders in tree order
    std::unordered_map<const TEdlFolder*, std::size_t> folderIndex;
    for (const TCustomEntity* entity : m_withNode)
        if (asDocument(entity))
            if (const TEdlFolder* folder = FolderOf(entity)) {
                auto [it, added] = folderIndex.emplace(folder, byFolder.size());
                if (added)
                    byFolder.emplace_back();
                byFolder[it->second].push_back(entity);
            }
    for (auto& documents : byFolder) {
        // The management files are parsed in place and kept, so a record's offset in its file is its order.
        std::vector<std::pair<std::ptrdiff_t, const TCustomEntity*>> ordered;
        ordered.reserve(documents.size());
        for (const TCustomEntity* document : documents)
            ordered.emplace_back(document->Node.offset_debug(), document);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = 0; k < ordered.size(); ++k)
            documents[k] = ordered[k].second;
        std::set<int> seen;
        int last = -1;
        for (const TCustomEntity* document : documents) {
            // Directly in the record, or in one of its groups (a photograph's file information) mostly.
            const char* name = m_main.SerialElement.c_str();
            pugi::xml_node serial = document->Node.child(name);
            for (pugi::xml_node group = document->Node.first_child(); !serial && group; group = group.next_sibling())
                if (group.type() == pugi::node_element)
                    serial = group.child(name);
            if (!serial)
                serial = FindNodeDeep(document->Node, m_main.SerialElement);
            int value = 0;
            if (!serial || !parseInt(serial.child_value(), value))
                continue;
            if (!seen.insert(value).second)
                add("name-rule", document, {}, m_main.SerialElement,
                    "「" + m_main.SerialElement + "」" + std::to_string(value) + " が重複しています。");
            else if (value < last)
                add("name-rule", document, {}, m_main.SerialElement,
                    "「" + m_main.SerialElement + "」" + std::to_string(value) + " が順番に並んでいません。");
            last = std::max(last, value);
        }
    }
}

// Degrees, minutes and seconds of a 7-digit 0DDMMSS / DDDMMSS value as seconds; -1 when malformed.
long coordinateSeconds(const std::string& text, int maxDegrees) {
    if (text.size() != 7 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const int d = std::stoi(text.substr(0, 3)), m = std::stoi(text.substr(3, 2)), s = std::stoi(text.substr(5, 2));
    if (d > maxDegrees || m > 59 || s > 59)
        return -1;
    return (d * 60L + m) * 60L + s;
}

void Checker::checkIndexFacts() {
    const TConstructionFolder& root = m_data.ConstructionFolder();
    pugi::xml_node index = root.Node;
    if (!index)
        return;
    // Boundary coordinates.
    if (!m_main.West.empty()) {
        struct Side {
            const std::string* name;
            int maxDegrees;
            long value = -1;
            bool present = false;
        };
        Side sides[4] = {{&m_main.West, 180}, {&m_main.East, 180}, {&m_main.South, 90}, {&m_main.North, 90}};
        for (Side& side : sides) {
            for (pugi::xml_node n = FindNodeDeep(index, *side.name); n; n = pugi::xml_node()) {
                side.present = true;
                const std::string text = n.child_value();
                side.value = coordinateSeconds(text, side.maxDegrees);
                if (side.value < 0)
                    add("coordinate", &root, {}, *side.name,
                        "「" + *side.name + "」は 7 桁の 0DDMMSS (経度は DDDMMSS) で記入します: 「" + text + "」");
            }
        }
        if (sides[0].value >= 0 && sides[1].value >= 0 && sides[0].value >= sides[1].value)
            add("coordinate", &root, {}, *sides[0].name, "西側境界座標が東側境界座標より東にあります。");
        if (sides[2].value >= 0 && sides[3].value >= 0 && sides[2].value >= sides[3].value)
            add("coordinate", &root, {}, *sides[2].name, "南側境界座標が北側境界座標より北にあります。");
    }
}

void Checker::loadPeriod() {
    pugi::xml_node index = m_data.ConstructionFolder().Node;
    if (!index || m_main.PeriodStart.empty())
        return;
    const std::string start = FindNodeDeep(index, m_main.PeriodStart).child_value();
    const std::string end = FindNodeDeep(index, m_main.PeriodEnd).child_value();
    if (IsValidCheckDate(start) && IsValidCheckDate(end)) {
        m_periodStart = start;
        m_periodEnd = end;
    }
}

void Checker::checkMedia() {
    auto s = m_main.Structures.find(m_data.ConstructionFolder().Property.Attr);
    if (s == m_main.Structures.end() || s->second.MediaNumberElement.empty())
        return;
    const TCheckStructure& st = s->second;
    std::string firstTotal;
    for (std::size_t m = 0; m < m_roots.size(); ++m) {
        const fs::path file = FirstIndexFile(m_roots[m]);
        if (file.empty())
            continue;
        std::unique_ptr<XmlFile> xml;
        try {
            xml = loadXmlFile(file);
        } catch (const std::exception&) {
            continue;
        }
        pugi::xml_node numberNode = FindNodeDeep(xml->documentElement(), st.MediaNumberElement);
        pugi::xml_node totalNode = FindNodeDeep(xml->documentElement(), st.MediaTotalElement);
        const std::string number = numberNode.child_value(), total = totalNode.child_value();
        int n = 0, t = 0;
        if (!parseInt(number, n) || !parseInt(total, t))
            continue; // reported by the element rules
        const std::string shown = file.filename().string();
        const TCustomEntity* root = &m_data.ConstructionFolder();
        if (m_roots.size() > 1 && !m_options.MediaIncomplete && n != static_cast<int>(m + 1))
            add("standard-label", root, shown, st.MediaNumberElement,
                std::to_string(m + 1) + " 枚目の媒体の「" + st.MediaNumberElement + "」が " + number + " です。");
        if (n < 1 || n > t)
            add("standard-label", root, shown, st.MediaNumberElement,
                "「" + st.MediaNumberElement + "」" + number + " が「" + st.MediaTotalElement + "」" + total +
                    " の範囲にありません。");
        if (firstTotal.empty())
            firstTotal = total;
        else if (total != firstTotal)
            add("standard-label", root, shown, st.MediaTotalElement,
                "媒体ごとに「" + st.MediaTotalElement + "」が異なります (" + firstTotal + " と " + total + ")。");
        if (m_roots.size() > 1 && !m_options.MediaIncomplete && m + 1 == m_roots.size() &&
            t != static_cast<int>(m_roots.size()))
            add("standard-label", root, shown, st.MediaTotalElement,
                "「" + st.MediaTotalElement + "」" + total + " と読み込んだ媒体の数 " +
                    std::to_string(m_roots.size()) + " が合いません。");
    }
}

// ---- file contents -------------------------------------------------------------------------------------

fs::path Checker::pathOf(const DiscFile& file) const {
    return m_roots[file.medium] / fs::path(file.relative);
}

void Checker::checkPhoto(const FileJob& job, std::vector<TCheckFinding>& out) {
    const DiscFile& file = *job.file;
    const fs::path path = pathOf(file);
    JpegSource source;
    if (!source.open(path)) {
        out.push_back(make("photo-picture", job.entity, file.relative, {},
                           "写真「" + file.relative + "」を JPEG として読めません。"));
        return;
    }
    Bitmap sink(1, 1);
    const Size scaled = source.scaledSize(8);
    RowResampler resampler(scaled.width, scaled.height, sink, Rect{0, 0, 1, 1});
    if (!source.decode(8, resampler)) {
        out.push_back(make("photo-picture", job.entity, file.relative, {},
                           "写真「" + file.relative + "」の画像データが壊れています。"));
        return;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(source.width()) * source.height();
    if ((m_main.PixelsMin && pixels < m_main.PixelsMin) || (m_main.PixelsMax && pixels > m_main.PixelsMax))
        out.push_back(make("photo-picture", job.entity, file.relative, {},
                           "写真「" + file.relative + "」は " + std::to_string(source.width()) + "×" +
                               std::to_string(source.height()) + " 画素です (目安 " +
                               std::to_string(m_main.PixelsMin / 10000) + "万～" +
                               std::to_string(m_main.PixelsMax / 10000) + "万画素)。",
                           TCheckLevel::Info));
    if (!m_main.ExifDateElement.empty() && job.entity) {
        const TCustomEntity* document = job.entity->Parent;
        pugi::xml_node record = document && asDocument(document) ? document->Node : pugi::xml_node();
        const std::string taken = record ? std::string(FindNodeDeep(record, m_main.ExifDateElement).child_value())
                                         : std::string();
        const std::string exif = ReadExifDate(path);
        if (!exif.empty() && IsValidCheckDate(taken) && exif != taken)
            out.push_back(make("photo-picture", job.entity, file.relative, m_main.ExifDateElement,
                               "写真「" + file.relative + "」の Exif の撮影日 " + exif + " が「" +
                                   m_main.ExifDateElement + "」" + taken + " と異なります。",
                               TCheckLevel::Warning));
    }
}

void Checker::checkPdf(const FileJob& job, std::vector<TCheckFinding>& out) {
    const DiscFile& file = *job.file;
    const TPdfInspection pdf = InspectPdf(pathOf(file));
    if (!pdf.Opens) {
        out.push_back(make("pdf", job.entity, file.relative, {},
                           "PDF「" + file.relative + "」" +
                               (pdf.NeedsPassword ? "はパスワードがないと開けません。" : "を開けません。")));
        return;
    }
    if (pdf.Encrypted) {
        std::string denied;
        if (!pdf.PrintAllowed)
            denied += "印刷";
        if (!pdf.CopyAllowed)
            denied += std::string(denied.empty() ? "" : "・") + "内容のコピー";
        if (!pdf.ModifyAllowed)
            denied += std::string(denied.empty() ? "" : "・") + "変更";
        out.push_back(make("pdf", job.entity, file.relative, {},
                           "PDF「" + file.relative + "」は暗号化されています" +
                               (denied.empty() ? std::string("。") : " (" + denied + "が禁止)。"),
                           TCheckLevel::Warning));
    }
}

void Checker::checkCad(const FileJob& job, std::vector<TCheckFinding>& out) {
    const DiscFile& file = *job.file;
    const std::string ext = extensionOf(std::string(file.name()));
    std::ifstream in(pathOf(file), std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (ext == "P2Z" || ext == "SFZ") {
        if (head.compare(0, 4, std::string("PK\x03\x04", 4)) != 0)
            out.push_back(make("cad-file", job.entity, file.relative, {},
                               "CAD ファイル「" + file.relative + "」は圧縮ファイルではありません。"));
        return;
    }
    std::size_t start = 0;
    while (start < head.size() && (head[start] == ' ' || head[start] == '\r' || head[start] == '\n'))
        ++start;
    if (head.compare(start, 13, "ISO-10303-21;") != 0 || head.find("HEADER;") == std::string::npos) {
        out.push_back(make("cad-file", job.entity, file.relative, {},
                           "CAD ファイル「" + file.relative + "」に SXF のヘッダがありません。"));
        return;
    }
    // A header that names its mode must name the one of its extension: the feature-comment mode for
    // .SFC, the exchange (AP202, or the ambi) mode for .P21.
    const std::size_t endsec = head.find("ENDSEC;");
    const std::string header = head.substr(0, endsec == std::string::npos ? head.size() : endsec);
    const bool feature = header.find("feature_mode") != std::string::npos;
    const bool exchange =
        header.find("AP202_mode") != std::string::npos || header.find("ambi_mode") != std::string::npos;
    if ((ext == "P21" && feature && !exchange) || (ext == "SFC" && exchange && !feature))
        out.push_back(make("cad-file", job.entity, file.relative, {},
                           "CAD ファイル「" + file.relative + "」のヘッダのモードが拡張子 ." + ext + " と合いません。"));
}

void Checker::runFileJobs() {
    std::vector<std::pair<std::string, std::regex>> photoFolders;
    for (const auto& rule : m_main.FileNames)
        photoFolders.emplace_back(rule.Folder, std::regex());
    for (const auto& rules : m_applied)
        for (const auto& rule : rules.FileNames)
            photoFolders.emplace_back(rule.Folder, std::regex());
    std::vector<FileJob> jobs;
    for (const DiscFile& file : m_disc) {
        auto found = m_fileByKey.find(file.key);
        const TCustomEntity* entity = found == m_fileByKey.end() ? nullptr : found->second;
        const std::string ext = extensionOf(std::string(file.name()));
        const std::size_t slash = file.key.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : file.key.substr(0, slash);
        if (ext == "PDF")
            jobs.push_back({FileJob::Pdf, &file, entity});
        else if ((ext == "P21" || ext == "P2Z" || ext == "SFC" || ext == "SFZ") && file.key.find('/') == slash) {
            const std::string top = folder;
            if (std::find(m_main.CadFolders.begin(), m_main.CadFolders.end(), top) != m_main.CadFolders.end())
                jobs.push_back({FileJob::Cad, &file, entity});
        } else if (m_options.Pictures && (ext == "JPG" || ext == "JPEG") &&
                   std::any_of(photoFolders.begin(), photoFolders.end(),
                               [&](const auto& p) { return p.first == folder; }))
            jobs.push_back({FileJob::Photo, &file, entity});
    }
    const int total = static_cast<int>(jobs.size());
    std::atomic<int> next{0}, done{0};
    // The reporting thread waits for a change with a time-out, and is woken at once by the last job.
    std::mutex doneMutex;
    std::condition_variable allDone;
    unsigned threads = m_options.Threads ? m_options.Threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(1, total)));
    // One list per job, so that the findings come out in disc order whatever thread made them.
    std::vector<std::vector<TCheckFinding>> results(jobs.size());
    auto work = [&] {
        for (;;) {
            if (m_options.Cancel && m_options.Cancel->load())
                return;
            const int i = next.fetch_add(1);
            if (i >= total)
                return;
            const FileJob& job = jobs[static_cast<std::size_t>(i)];
            auto& out = results[static_cast<std::size_t>(i)];
            switch (job.kind) {
            case FileJob::Photo: checkPhoto(job, out); break;
            case FileJob::Pdf: checkPdf(job, out); break;
            case FileJob::Cad: checkCad(job, out); break;
            }
            if (done.fetch_add(1) + 1 == total) {
                std::lock_guard lock(doneMutex);
                allDone.notify_all();
            }
        }
    };
    if (threads == 1 && !m_options.OnProgress) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back(work);
        // The calling thread only reports, so the callback never runs on a worker.
        if (m_options.OnProgress)
            while (done.load() < total && !(m_options.Cancel && m_options.Cancel->load())) {
                m_options.OnProgress(done.load(), total);
                std::unique_lock lock(doneMutex);
                allDone.wait_for(lock, std::chrono::milliseconds(50), [&] { return done.load() >= total; });
            }
        for (auto& thread : pool)
            thread.join();
    }
    if (m_options.OnProgress)
        m_options.OnProgress(done.load(), total);
    for (auto& list : results)
        for (auto& f : list)
            if (f.Level != TCheckLevel::Off)
                m_fileFindings.push_back(std::move(f));
}

TCheckResult Checker::run() {
    loadRules();
    // Declared before the threads that fill them, so that these are joined first when a step throws.
    Sink records, names, serials, management;
    std::exception_ptr failure;
    std::mutex failureMutex;
    // The media are listed while the tree is indexed.
    std::thread disc([this, &failure] {
        try {
            listDisc();
        } catch (...) {
            failure = std::current_exception(); // nothing else runs yet that could fail
        }
    });
    struct Joiner {
        std::vector<std::thread>& threads;
        ~Joiner() {
            for (auto& t : threads)
                if (t.joinable())
                    t.join();
        }
    };
    std::vector<std::thread> phases;
    phases.reserve(5);
    Joiner joiner{phases};
    phases.push_back(std::move(disc));
    indexTree(m_data.ConstructionFolder());
    checkFilesMissing();
    loadPeriod();
    phases.back().join();
    if (failure)
        std::rethrow_exception(failure);
    collectCandidates();

    // The rules below only read the tree, the listing and the management files, each into findings of
    // its own, and are run side by side; their findings are joined in a fixed order afterwards. The
    // files' contents are looked at on this thread, which alone reports progress.
    auto phase = [&](Sink& sink, auto&& body) {
        phases.emplace_back([&sink, body, &failure, &failureMutex] {
            t_sink = &sink;
            try {
                body();
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
            t_sink = nullptr;
        });
    };
    phase(records, [this] { checkRecords(); }); // notes the unreferenced files that management data names
    phase(names, [this] { checkNames(); });
    phase(serials, [this] { checkSerials(); });
    phase(management, [this] {
        checkManagementFiles();
        checkMedia();
        checkIndexFacts();
    });
    runFileJobs();
    for (auto& t : phases)
        if (t.joinable())
            t.join();
    if (failure)
        std::rethrow_exception(failure);
    m_named = std::move(records.named);
    checkUnreferenced();
    // A file that should not be on the medium at all is reported for that alone, not for its name too.
    std::erase_if(names.findings, [&](const TCheckFinding& f) {
        return !f.Entity && m_unreferenced.count(f.File) != 0;
    });
    for (Sink* sink : {&records, &names, &serials, &management})
        for (auto& f : sink->findings)
            m_findings.push_back(std::move(f));
    for (auto& f : m_fileFindings)
        m_findings.push_back(std::move(f));

    // By rule, then in the order found (tree order for entities, disc order for files).
    std::unordered_map<std::string, std::size_t> order;
    const auto& ids = checkRuleIds();
    for (std::size_t i = 0; i < ids.size(); ++i)
        order[ids[i]] = i;
    std::stable_sort(m_findings.begin(), m_findings.end(), [&](const TCheckFinding& a, const TCheckFinding& b) {
        return order[a.Rule] < order[b.Rule];
    });
    TCheckResult result;
    result.Code = m_main.Code;
    result.Cancelled = m_options.Cancel && m_options.Cancel->load();
    for (const auto& f : m_findings) {
        if (f.Level == TCheckLevel::Error)
            ++result.Errors;
        else if (f.Level == TCheckLevel::Warning)
            ++result.Warnings;
        else if (f.Level == TCheckLevel::Info)
            ++result.Infos;
    }
    result.Findings = std::move(m_findings);
    return result;
}

// ---- Exif date -------------------------------------------------------------------------------------

struct Order {
    bool little = false;
    std::uint16_t u16(const unsigned char* p) const {
        return little ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }
    std::uint32_t u32(const unsigned char* p) const {
        return little ? (std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                         (std::uint32_t{p[3]} << 24))
                      : ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
                         std::uint32_t{p[3]});
    }
};

// The ASCII value of a tag in the directory at offset; empty when absent.
std::string asciiTag(const unsigned char* tiff, std::size_t size, const Order& order, std::uint32_t ifd,
                     std::uint16_t tag, std::uint32_t* pointer = nullptr) {
    if (ifd > size || size - ifd < 2)
        return {};
    const std::uint16_t count = order.u16(tiff + ifd);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = std::uint64_t{ifd} + 2 + std::uint64_t{i} * 12;
        if (at + 12 > size)
            return {};
        const unsigned char* entry = tiff + at;
        if (order.u16(entry) != tag)
            continue;
        if (pointer) {
            *pointer = order.u32(entry + 8);
            return "1";
        }
        const std::uint32_t n = order.u32(entry + 4);
        if (order.u16(entry + 2) != 2 || n < 10)
            return {};
        const std::uint32_t offset = n <= 4 ? static_cast<std::uint32_t>(at + 8) : order.u32(entry + 8);
        if (offset > size || size - offset < 10)
            return {};
        return std::string(reinterpret_cast<const char*>(tiff + offset), 10);
    }
    return {};
}

std::string exifDateOfBlock(const std::string& block) {
    if (block.size() < 14 || block.compare(0, 6, std::string("Exif\0\0", 6)) != 0)
        return {};
    const auto* tiff = reinterpret_cast<const unsigned char*>(block.data()) + 6;
    const std::size_t size = block.size() - 6;
    Order order;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        order.little = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return {};
    const std::uint32_t ifd0 = order.u32(tiff + 4);
    std::uint32_t exifIfd = 0;
    std::string value;
    if (!asciiTag(tiff, size, order, ifd0, 0x8769, &exifIfd).empty())
        value = asciiTag(tiff, size, order, exifIfd, 0x9003);
    if (value.empty())
        value = asciiTag(tiff, size, order, ifd0, 0x0132);
    // "CCYY:MM:DD HH:MM:SS"
    if (value.size() < 10 || value[4] != ':' || value[7] != ':')
        return {};
    std::string date = value.substr(0, 4) + "-" + value.substr(5, 2) + "-" + value.substr(8, 2);
    return IsValidCheckDate(date) ? date : std::string();
}

} // namespace

bool IsValidCheckDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int y = std::stoi(std::string(text.substr(0, 4)));
    const unsigned m = static_cast<unsigned>(std::stoi(std::string(text.substr(5, 2))));
    const unsigned d = static_cast<unsigned>(std::stoi(std::string(text.substr(8, 2))));
    return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}.ok();
}

std::string ReadExifDate(const fs::path& path) {
    InputFile file;
    if (!file.open(path))
        return {};
    unsigned char head[4];
    if (!file.readAt(0, head, 2) || head[0] != 0xFF || head[1] != 0xD8)
        return {};
    std::int64_t offset = 2;
    for (int segment = 0; segment < 64; ++segment) {
        if (!file.readAt(offset, head, 4) || head[0] != 0xFF)
            return {};
        if (head[1] == 0xFF) {
            ++offset;
            continue;
        }
        if (head[1] == 0xDA || head[1] == 0xD9)
            return {};
        const std::uint16_t length = static_cast<std::uint16_t>((head[2] << 8) | head[3]);
        if (length < 2)
            return {};
        if (head[1] == 0xE1) {
            std::string payload(length - 2u, '\0');
            if (!file.readAt(offset + 4, payload.data(), payload.size()))
                return {};
            if (payload.compare(0, 4, "Exif") == 0)
                return exifDateOfBlock(payload);
        }
        offset += 2 + length;
    }
    return {};
}

TCheckMedia MediaToCheck(const TInspectData& data) {
    const TDataInfo& info = data.DataInfo();
    TCheckMedia media;
    if (info.Media.empty()) {
        if (!info.DataPath.empty())
            media.Roots.push_back(pathFromUtf8(info.DataPath));
        return media;
    }
    // The last medium read from each root is the one that may still be there.
    std::map<std::string, const TMediumRead*> lastByRoot;
    std::set<int> read;
    for (const TMediumRead& medium : info.Media) {
        lastByRoot[comparableRoot(pathFromUtf8(medium.Root))] = &medium;
        read.insert(medium.Number);
    }
    const fs::path workIndex = FirstIndexFile(WorkFolder());
    std::vector<std::pair<int, fs::path>> atHand;
    std::set<int> found;
    for (const auto& [key, medium] : lastByRoot) {
        const fs::path root = pathFromUtf8(medium->Root);
        const fs::path index = FirstIndexFile(root);
        if (index.empty())
            continue;
        int number = 0;
        try {
            number = MediaNumberOf(loadXmlFile(index)->documentElement());
        } catch (const std::exception&) {
            continue; // another disc, or none that can be read
        }
        if (number != medium->Number || (!workIndex.empty() && !SameDeliverable(workIndex, index)))
            continue;
        if (found.insert(number).second)
            atHand.emplace_back(number, root);
    }
    std::stable_sort(atHand.begin(), atHand.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [number, root] : atHand)
        media.Roots.push_back(std::move(root));
    for (int number : read)
        if (!found.count(number))
            media.Missing.push_back(number);
    return media;
}

TCheckResult CheckDeliverable(const TInspectData& data, const std::vector<fs::path>& mediaRoots,
                              const TCheckOptions& options) {
    Checker checker(data, mediaRoots, options);
    return checker.run();
}

} // namespace veritan
