/*
 * Builds a sample deliverable from a layout of folders and templates, then writes it to one or
 * more media folders. Builder plans each folder by filling its template into an XNode tree
 * (buildFile, fill, fillNode, fieldValue), and file fields plan the delivered files through
 * planFile and addFile as they are met. build then adds the layout's generated files and the
 * optional binder, and builds the index file last, because it needs the directories and first
 * drawing that earlier planning recorded. It then drops folder entries that hold no files, spreads
 * the files over the media and writes everything. Pointers into the trees are kept in the Builder
 * so that their texts can be settled after planning.
 */
#include "Generator.h"

#include "Content.h"
#include "Layout.h"

#include "base/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace veritan::gen {

// build names the per-medium folders with this only when more than one medium is written; medium 2
// gives "MEDIA2".
std::string mediumFolderName(int medium) {
    return "MEDIA" + std::to_string(medium);
}

namespace {

// ---- an XML tree written out as Shift_JIS ------------------------------------------------------------

struct XNode {
    // A node with children is written without its text (see serialize), so a node carries either
    // text or children.
    std::string name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<std::unique_ptr<XNode>> children;

    // The returned pointer stays valid when more children are added, since the vector holds
    // unique_ptrs and growing it moves the pointers, not the nodes.
    XNode* add(const std::string& childName, const std::string& childText = {}) {
        children.push_back(std::make_unique<XNode>());
        children.back()->name = childName;
        children.back()->text = childText;
        return children.back().get();
    }
};

// Covers element text and double-quoted attribute values; the apostrophe is left as is because
// serialize always quotes attributes with '"'.
std::string escapeXml(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Indents one tab per depth and ends each line with CR LF. A leaf goes on one line, for example
// depth 2, name "a", text "x<y" gives two tabs then "<a>x&lt;y</a>".
void serialize(const XNode& node, int depth, std::string& out) {
    out.append(static_cast<size_t>(depth), '\t');
    out += "<" + node.name;
    for (const auto& [k, v] : node.attrs)
        out += " " + k + "=\"" + escapeXml(v) + "\"";
    if (node.children.empty()) {
        out += ">" + escapeXml(node.text) + "</" + node.name + ">\r\n";
        return;
    }
    out += ">\r\n";
    for (const auto& c : node.children)
        serialize(*c, depth + 1, out);
    out.append(static_cast<size_t>(depth), '\t');
    out += "</" + node.name + ">\r\n";
}

// Management files are Shift_JIS with CR LF, a declaration and (when there is one) the DTD reference.
std::string managementText(const XNode& root, const std::string& dtd) {
    // The whole document is built in UTF-8 and converted in one pass, so the declaration names the
    // encoding the bytes will finally have.
    std::string utf8 = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";
    if (!dtd.empty())
        utf8 += "<!DOCTYPE " + root.name + " SYSTEM \"" + dtd + "\">\r\n";
    serialize(root, 0, utf8);
    std::string sjis;
    size_t bad = 0;
    // On failure bad is the byte offset of the first unconvertible text; the message shows up to
    // 40 bytes from there.
    if (!tryUtf8ToCp932(utf8, sjis, &bad))
        throw std::runtime_error("text without a Shift_JIS form near: " + utf8.substr(bad, 40));
    return sjis;
}

// Written beside each management file under the DTD's own name (see build), so that the DOCTYPE
// reference points to an existing file.
std::string dtdText(const std::string& root, const std::string& dtd) {
    // Our own one-line stand-in: the readers look for the DTD's name only.
    return "<!-- " + dtd + ": document type of " + root + " (veritan sample generator) -->\r\n";
}

// Zero-pads to at least width digits and never truncates: pad(7, 3) gives "007", pad(1234, 3)
// gives "1234".
std::string pad(int value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// Only ASCII letters change; bytes of multi-byte UTF-8 text lie outside 'a'..'z' and pass through
// untouched.
std::string upper(std::string text) {
    for (auto& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// ---- texts --------------------------------------------------------------------------------------------

const std::vector<std::string>& pool(const std::string& key) {
    static const std::map<std::string, std::vector<std::string>> pools = {
        {"MEET",
         {"工事打合せ簿（協議）", "材料確認について", "施工計画の変更について", "段階確認について",
          "工事履行報告", "立会について", "指示事項について", "設計変更協議"}},
        {"PLAN", {"施工計画書", "施工計画書（変更１）", "品質管理計画書", "安全管理計画書"}},
        {"OTHRS",
         {"品質証明書", "出来形管理資料", "品質管理資料", "工事記録", "安全訓練実施記録",
          "建設副産物調査票"}},
        {"REGISTER", {"工事台帳", "施設台帳", "河川現況台帳", "道路台帳附図"}},
        {"REPORT", {"報告書", "設計計算書", "数量計算書", "概算工事費"}},
        {"DRAWING", {"位置図", "平面図", "縦断図", "横断図", "構造図", "詳細図"}},
        {"PHOTO",
         {"着手前 全景", "床掘り状況", "基礎コンクリート打設状況", "出来形管理 幅", "護岸ブロック据付状況",
          "安全訓練実施状況", "使用材料 検収状況", "完成 全景"}},
        {"BOOK", {"ゲート設備", "ポンプ設備", "除塵設備", "操作制御設備"}},
        {"EZ",
         {"施工計画書", "工程表", "打合せ記録", "機器承諾図", "施工図", "検査記録", "発生材調書",
          "保全に関する資料"}},
        {"SURVEY", {"基準点成果表", "観測手簿", "精度管理表", "成果等一覧"}},
        {"GEO", {"土質試験データシート", "現場透水試験記録", "地盤調査記録"}},
        {"TEST", {"土粒子の密度試験", "含水比試験", "粒度試験", "一軸圧縮試験"}},
    };
    // The table is built once on first use; an unknown key falls back to the OTHRS list instead of
    // throwing.
    auto it = pools.find(key);
    return it == pools.end() ? pools.at("OTHRS") : it->second;
}

// The index is 1-based and cycles through the pool, each further round adding a numbered suffix.
// With PLAN (4 entries), index 6 picks entry 1, "施工計画書（変更１）", in round 1, giving
// "施工計画書（変更１）（その２）".
std::string pick(const std::string& key, int index) {
    const auto& p = pool(key);
    const std::string& base = p[static_cast<size_t>((index - 1) % static_cast<int>(p.size()))];
    int round = (index - 1) / static_cast<int>(p.size());
    if (round == 0)
        return base;
    // Full-width digits: titles are full-width text.
    std::string number;
    for (char digit : std::to_string(round + 1))
        number += std::string("\xEF\xBC") + static_cast<char>(0x90 + (digit - '0')); // U+FF10 + digit
    return base + "（その" + number + "）";
}

// The tests run in order and the first match wins: an OTHRS folder with reader 5 gets OTHRS, while
// any other OTHRS folder that no earlier rule matches ends at GEO, and a REPORT folder without
// setter 3 can still become DRAWING through its reader.
std::string poolKeyOf(const LayoutFolder& folder) {
    const std::string& n = folder.name;
    if (n == "MEET" && folder.setter != 9)
        return "MEET";
    if (n == "PLAN" && folder.setter != 9)
        return "PLAN";
    if (n == "OTHRS" && folder.reader == 5)
        return "OTHRS";
    if (n == "REGISTER" || n.find("LDR") != std::string::npos)
        return "REGISTER";
    if (n == "REPORT" && folder.setter == 3)
        return "REPORT";
    if (folder.reader == 4 || folder.reader == 8)
        return "DRAWING";
    if (folder.setter == 8)
        return "PHOTO";
    if (n.rfind("B_", 0) == 0 || n.rfind("D_", 0) == 0 || n == "FACILITY")
        return "BOOK";
    if (folder.setter == 9)
        return "EZ";
    if (folder.setter == 4)
        return "SURVEY";
    return n == "OTHRS" ? "GEO" : "OTHRS";
}

// ---- the deliverable being made --------------------------------------------------------------------

struct PlannedFile {
    std::string path; // '/'-separated, from the medium's root
    // The kind picks the content generator in build; picture kinds may share bytes through the
    // picture pool.
    enum class Kind { Photo, Drawing, Core, Specimen, Pdf, P21, Sfc, Xml, TemplateXml, Text } kind;
    std::string title;
    // Set by addFile from the options' seed and the file's position in the plan.
    std::uint64_t seed = 0;
    std::shared_ptr<XNode> xml; // TemplateXml: the content
    // Overwritten in build once every file is planned.
    int medium = 1;
};

struct ManagementFile {
    // Relative to the medium's root; an empty dtd means no DOCTYPE and no DTD file next to it.
    std::string path;
    std::string dtd;
    std::shared_ptr<XNode> root;
};

struct SubFolder {
    std::string name;
    std::string jpn;
};

struct Site {
    // Folder name used for {site} in file names; name is the Japanese display name.
    std::string folder;
    std::string name;
    int boring = 0; // the boring of this survey it belongs to, 0 for none
};

struct Ctx {
    // Ctx is copied by value for sub-folders and nested template files, so changes made inside a
    // copy do not reach the caller's fields. record is 1-based per folder path, paper marks a
    // record that plans no file, and lastFile, lastTitle and lastPlanned carry the current
    // record's file to later fields such as jpn, software, saffile and file_media.
    const LayoutFolder* folder = nullptr;
    std::string dir;   // directory of the management file, '/'-separated with trailing '/'
    std::string label; // 適用要領基準 of the governing standard
    int record = 0;
    int groupIndex = 1;
    int boring = 0;
    int site = 0;
    int surveyIndex = 0;
    std::string sub, subJpn, siteFolder, siteName, div, subdiv;
    bool paper = false;
    std::string lastFile;
    std::string lastTitle;
    PlannedFile* lastPlanned = nullptr;
};

// One Builder makes one deliverable: build must be called once, as planning fills the maps and
// counters below and never clears them.
class Builder {
public:
    // The options' seed is mixed with the layout code so that two codes built with the same seed
    // draw different random group counts.
    Builder(const GenOptions& options, const Layout& layout, const LayoutTable& table)
        : m_opt(options), m_layout(layout), m_table(table), m_rng(options.seed * 7919 + options.code) {}

    GenResult build();

private:
    bool omitted(const LayoutFolder& folder) const;
    bool omittedPath(const std::string& path) const;
    std::vector<SubFolder>& subsOf(const LayoutFolder& folder);
    std::vector<const LayoutFolder*> surveyCategories(const LayoutFolder& survey) const;
    int recordCount(const Ctx& ctx) const;

    void planFolder(const LayoutFolder& folder);
    std::shared_ptr<XNode> buildFile(const Template& tmpl, const std::string& root, Ctx& ctx);
    void fill(XNode& parent, const std::vector<TemplateNode>& nodes, Ctx& ctx);
    void fillNode(XNode& parent, const TemplateNode& node, Ctx& ctx);
    int groupCount(const TemplateNode& node, const Ctx& ctx);
    bool holdsFile(const TemplateNode& node) const;
    std::string fieldValue(const TemplateNode& node, Ctx& ctx, XNode& element);
    std::string planFile(const std::string& args, Ctx& ctx);
    std::string expand(const std::string& pattern, Ctx& ctx, const std::string& counterKey);
    PlannedFile& addFile(const std::string& path, PlannedFile::Kind kind, const std::string& title);
    std::string cadName(const Ctx& ctx, int index) const;
    void addBinder();

    std::string date(int dayOffset) const;
    bool isDesign() const;

    const GenOptions& m_opt;
    const Layout& m_layout;
    const LayoutTable& m_table;
    Rng m_rng;

    // Planning order matters: a file's seed and its medium both follow its position here.
    std::vector<std::unique_ptr<PlannedFile>> m_files;
    std::vector<ManagementFile> m_management;
    std::map<std::string, std::vector<SubFolder>> m_subs;          // folder path -> sub-folders
    std::map<std::string, int> m_counters;                         // {g} counters
    // Holds every ancestor directory of each planned file, without a trailing slash; folder
    // entries of the index are matched against it.
    std::set<std::string> m_dirs;                                  // directories that hold delivered files
    // Keyed by folder name, not path; addBinder reads the MEET and PLAN lists.
    std::map<std::string, std::vector<std::string>> m_folderFiles; // folder name -> file names
    std::map<std::string, int> m_folderRecords;                    // folder path -> records written
    std::vector<XNode*> m_mediaNumberNodes;                        // the index's メディア番号
    std::vector<std::pair<XNode*, PlannedFile*>> m_fileMediaNodes;
    struct FolderNode {
        XNode* parent;
        XNode* node;
        bool mandatory;
    };
    std::vector<FolderNode> m_folderNodes; // folder-name elements, kept only when the folder has files
    std::vector<Site> m_sites;
    std::string m_firstDrawing;
    std::shared_ptr<XNode> m_binder;
};

bool Builder::omitted(const LayoutFolder& folder) const {
    return omittedPath(folder.path);
}

// Only the first path component is compared with the omit set, so "PHOTO/PIC/P0001.JPG" is dropped
// when "PHOTO" is omitted; a path with no '/' is never omitted.
bool Builder::omittedPath(const std::string& path) const {
    auto slash = path.find('/');
    if (slash == std::string::npos)
        return false;
    return m_opt.omit.count(path.substr(0, slash)) > 0;
}

// Created on first use and cached by folder path, with at least one sub-folder even when
// subFolders is 0 or less. Japanese names cycle: with 5 sub-folders, ORG005 gets the first name
// again.
std::vector<SubFolder>& Builder::subsOf(const LayoutFolder& folder) {
    auto& subs = m_subs[folder.path];
    if (subs.empty()) {
        static const std::vector<std::string> othrs = {"品質管理資料", "出来形管理資料", "安全管理資料",
                                                       "環境対策資料"};
        static const std::vector<std::string> register_ = {"工事台帳", "施設台帳", "附図"};
        const auto& names = folder.name == "REGISTER" ? register_ : othrs;
        for (int i = 1; i <= std::max(1, m_opt.subFolders); ++i)
            subs.push_back({"ORG" + pad(i, 3), names[static_cast<size_t>(i - 1) % names.size()]});
    }
    return subs;
}

// Direct children of survey that have their own management file, in layout order; the address
// comparison needs survey to be an element of m_layout.folders.
std::vector<const LayoutFolder*> Builder::surveyCategories(const LayoutFolder& survey) const {
    std::vector<const LayoutFolder*> result;
    for (const auto& f : m_layout.folders)
        if (f.parent >= 0 && &m_layout.folders[static_cast<size_t>(f.parent)] == &survey && !f.xml.empty())
            result.push_back(&f);
    return result;
}

bool Builder::isDesign() const {
    return m_layout.folders.front().root == "gyomudata";
}

// Walks month by month from the offset. Offset 0 gives day 1 of month 4; offset 30 makes day 31,
// which exceeds that month's 30 days, so it becomes day 1 of month 5.
std::string Builder::date(int dayOffset) const {
    // Days from 1 April 2023 (the works period), as YYYY-MM-DD.
    static const int monthDays[] = {30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 29, 31};
    int year = 2023, month = 4, day = 1 + dayOffset;
    int m = 0;
    while (day > monthDays[m % 12]) {
        day -= monthDays[m % 12];
        ++m;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return std::to_string(year) + "-" + pad(month, 2) + "-" + pad(day, 2);
}

// A count of 0 (photos or borings at 0) leaves the record group empty, so addGroup drops it; other
// folders get at least one record.
int Builder::recordCount(const Ctx& ctx) const {
    const LayoutFolder& f = *ctx.folder;
    if (f.setter == 8)
        return std::max(0, m_opt.photos);
    if (f.reader == 6)
        return std::max(0, m_opt.borings);
    if (f.name == "SURVEY" && f.reader == 3)
        return static_cast<int>(surveyCategories(f).size());
    return std::max(1, m_opt.documents);
}

// The seed depends on how many files were planned before, so reordering planning changes the
// content of every later file. Each ancestor directory is recorded: "A/B/c.pdf" inserts "A" and
// "A/B".
PlannedFile& Builder::addFile(const std::string& path, PlannedFile::Kind kind, const std::string& title) {
    auto file = std::make_unique<PlannedFile>();
    file->path = path;
    file->kind = kind;
    file->title = title;
    file->seed = m_opt.seed * 1000003ULL + m_files.size() * 7919ULL + 17;
    auto slash = path.rfind('/');
    for (size_t p = path.find('/'); p != std::string::npos && p <= slash; p = path.find('/', p + 1))
        m_dirs.insert(path.substr(0, p));
    m_files.push_back(std::move(file));
    return *m_files.back();
}

// Named tokens insert Ctx strings; any other token is a letter plus a width, so {r3} with record 7
// gives "007". {g} increments a counter per counterKey, so its numbers continue across records
// that expand the same directory and pattern.
std::string Builder::expand(const std::string& pattern, Ctx& ctx, const std::string& counterKey) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '{') {
            out += pattern[i];
            continue;
        }
        size_t close = pattern.find('}', i);
        std::string token = pattern.substr(i + 1, close - i - 1);
        i = close;
        if (token == "sub")
            out += ctx.sub;
        else if (token == "site")
            out += ctx.siteFolder;
        else if (token == "div")
            out += ctx.div;
        else if (token == "subdiv")
            out += ctx.subdiv;
        else if (token == "X3")
            out += upper(ctx.folder->name).substr(0, 3);
        else {
            char kind = token[0];
            int width = std::stoi(token.substr(1));
            int value = 0;
            switch (kind) {
            case 'r':
                value = ctx.record;
                break;
            case 'n':
                value = ctx.groupIndex;
                break;
            case 'g':
                value = ++m_counters[counterKey];
                break;
            case 'b':
                value = ctx.boring;
                break;
            case 't':
                value = ctx.site;
                break;
            default:
                throw std::runtime_error("unknown file-name token {" + token + "}");
            }
            out += pad(value, width);
        }
    }
    return out;
}

// A paper record plans nothing and yields an empty name, which fillNode then drops from optional
// fields.
std::string Builder::planFile(const std::string& args, Ctx& ctx) {
    if (ctx.paper)
        return {};
    // DIR,PATTERN[,TEMPLATE]
    auto c1 = args.find(',');
    auto c2 = args.find(',', c1 + 1);
    std::string dirArg = args.substr(0, c1);
    std::string pattern = args.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    std::string tmplName = c2 == std::string::npos ? std::string() : args.substr(c2 + 1);
    // "." keeps the file in the management file's own directory; any other directory argument is
    // expanded and gets a trailing '/'.
    std::string dir = dirArg == "." ? std::string() : expand(dirArg, ctx, {}) + "/";
    // The counter key joins the management directory, directory argument and pattern, so each
    // listing numbers its own files from 1.
    std::string name = expand(pattern, ctx, ctx.dir + dirArg + "|" + pattern);
    std::string path = ctx.dir + dir + name;
    // The extension is compared in upper case, so ".jpg" and ".JPG" give the same kind; unknown
    // extensions stay Text.
    std::string ext = upper(name.substr(name.rfind('.') + 1));
    PlannedFile::Kind kind = PlannedFile::Kind::Text;
    if (ext == "JPG") {
        // The first test that matches decides: a TESTPIC sub-directory gives specimens, a PIC/
        // directory of a non-photo folder gives core boxes, the sub-directory DRA/ gives drawings,
        // and the rest are site photos.
        std::string d = upper(dir);
        if (d.find("TESTPIC") != std::string::npos)
            kind = PlannedFile::Kind::Specimen;
        else if (ctx.folder && ctx.folder->setter != 8 && ctx.dir.find("PIC/") != std::string::npos)
            kind = PlannedFile::Kind::Core;
        else if (d == "DRA/")
            kind = PlannedFile::Kind::Drawing;
        else
            kind = PlannedFile::Kind::Photo;
    } else if (ext == "PDF") {
        kind = PlannedFile::Kind::Pdf;
    } else if (ext == "P21") {
        kind = PlannedFile::Kind::P21;
    } else if (ext == "SFC") {
        kind = PlannedFile::Kind::Sfc;
    } else if (ext == "XML") {
        kind = tmplName.empty() ? PlannedFile::Kind::Xml : PlannedFile::Kind::TemplateXml;
    }
    // The record's title when one was set earlier in the record, else the folder's Japanese name.
    std::string title =
        ctx.lastTitle.empty() ? (ctx.folder ? ctx.folder->jpn : std::string()) : ctx.lastTitle;
    PlannedFile& file = addFile(path, kind, title);
    if (kind == PlannedFile::Kind::TemplateXml) {
        // A data file in the form of another management file (the soil-test result lists).
        const Template* tmpl = m_table.findTemplate(tmplName);
        if (!tmpl)
            throw std::runtime_error("no template " + tmplName + " for " + path);
        // The nested template is filled with a copy of ctx, so the caller's record and group
        // fields stay as they were.
        Ctx inner = ctx;
        file.xml = buildFile(*tmpl, tmpl->root, inner);
    }
    // lastPlanned lets a following file_media field be tied to this file's medium.
    m_folderFiles[ctx.folder ? ctx.folder->name : std::string()].push_back(name);
    ctx.lastFile = name;
    ctx.lastPlanned = &file;
    return name;
}

// Index 1 in DRAWINGF gives "001C0PLZ.P21" and index 2 elsewhere gives "002D0PFZ.SFC"; the type
// code cycles every six drawings.
std::string Builder::cadName(const Ctx& ctx, int index) const {
    static const char* types[] = {"PL", "PF", "CS", "ST", "DT", "GN"};
    char life = (ctx.folder->name == "DRAWINGF" || ctx.folder->name == "D_DRAWF") ? 'C' : 'D';
    // Deliverables hold both exchange forms: odd-numbered drawings as P21, even-numbered as SFC.
    return pad(index, 3) + life + "0" + types[(index - 1) % 6] + (index % 2 ? "Z.P21" : "Z.SFC");
}

// Searches the whole subtree, so a group counts as holding a file when any descendant has a file
// or cadfile role.
bool Builder::holdsFile(const TemplateNode& node) const {
    if (node.hasRole("file") || node.hasRole("cadfile"))
        return true;
    for (const auto& c : node.children)
        if (holdsFile(c))
            return true;
    return false;
}

// Only groups that hold files get a random count: '+' gives 2 with 30% chance, '*' gives 2 with
// 30% chance. Each draw advances the shared Rng, so every later random choice depends on how many
// groups came before.
int Builder::groupCount(const TemplateNode& node, const Ctx& ctx) {
    if (node.hasRole("omit"))
        return 0;
    if (node.hasRole("refdrawing"))
        return ctx.record <= m_opt.refDrawings ? 1 : 0;
    if (node.hasRole("relations"))
        return ctx.record == 1 ? 1 : 0;
    if (node.repeat == '+' && holdsFile(node))
        return m_rng.chance(30) ? 2 : 1;
    if (node.repeat == '*' && holdsFile(node))
        return m_rng.chance(70) ? 1 : 2;
    return 1;
}

// "@dtdnum" takes the trailing digits of the DTD name before its first '.': "MEET05.DTD" gives
// "05"; with no DTD the value is empty.
std::shared_ptr<XNode> Builder::buildFile(const Template& tmpl, const std::string& root, Ctx& ctx) {
    auto node = std::make_shared<XNode>();
    node->name = root;
    for (const auto& [k, v] : tmpl.attrs) {
        std::string value = v;
        if (v == "@dtdnum") {
            // The DTD's version: the digits at the end of its name.
            std::string dtd = ctx.folder && !ctx.folder->dtd.empty() ? ctx.folder->dtd : std::string();
            std::string base = dtd.substr(0, dtd.find('.'));
            size_t i = base.size();
            while (i > 0 && std::isdigit(static_cast<unsigned char>(base[i - 1])))
                --i;
            value = base.substr(i);
        }
        node->attrs.emplace_back(k, value);
    }
    fill(*node, tmpl.nodes, ctx);
    return node;
}

void Builder::fill(XNode& parent, const std::vector<TemplateNode>& nodes, Ctx& ctx) {
    for (const auto& node : nodes)
        fillNode(parent, node, ctx);
}

// Leaf elements: a repeated '*' leaf appears once when it is mandatory or conditional and has a
// value or role, an optional leaf with neither is skipped, and photo_ref lists up to two photos.
void Builder::fillNode(XNode& parent, const TemplateNode& node, Ctx& ctx) {
    if (!node.group) {
        int count = 1;
        if (node.hasRole("omit"))
            count = 0;
        else if (node.hasRole("photo_ref"))
            count = std::min(2, m_opt.photos);
        else if (node.hasRole("drawing_ref"))
            count = m_firstDrawing.empty() ? 0 : 1;
        else if (node.repeat == '*')
            count = (node.need == 'M' || node.need == 'C') && (node.hasValue || !node.roles.empty()) ? 1 : 0;
        else if (node.need == 'O' && node.roles.empty() && !node.hasValue)
            count = 0;
        for (int i = 1; i <= count; ++i) {
            // Only repeated leaves set groupIndex; a single leaf keeps the index of its enclosing
            // group.
            ctx.groupIndex = node.repeat == '*' || node.repeat == '+' ? i : ctx.groupIndex;
            auto element = std::make_unique<XNode>();
            element->name = node.name;
            std::string value = fieldValue(node, ctx, *element);
            if (node.hasRole("photo_ref"))
                value = std::to_string(i);
            // An empty optional element without attributes is dropped, while a mandatory one stays
            // even when empty; attributes added by meetlinks keep an element.
            if (value.empty() && node.need != 'M' && element->attrs.empty())
                continue;
            element->text = value;
            XNode* raw = element.get();
            parent.children.push_back(std::move(element));
            // These pointers stay valid after the move, since the nodes live on the heap; build
            // rewrites their texts once media are known.
            if (node.hasRole("file_media") && ctx.lastPlanned)
                m_fileMediaNodes.emplace_back(raw, ctx.lastPlanned);
            if (node.hasRole("media_no"))
                m_mediaNumberNodes.push_back(raw);
            if (node.hasRole("folder"))
                m_folderNodes.push_back({&parent, raw, node.need == 'M'});
        }
        return;
    }

    // A group element is added only when it received at least one child, so a group whose fields
    // were all dropped disappears.
    auto addGroup = [&](const std::function<void(XNode&)>& body) {
        auto element = std::make_unique<XNode>();
        element->name = node.name;
        body(*element);
        if (!element->children.empty())
            parent.children.push_back(std::move(element));
    };

    if (node.hasRole("record")) {
        int count = recordCount(ctx);
        // With 5 documents over 2 sub-folders, per is 2 and extra 1, so the first sub-folder gets
        // 3 records and the second 2; every sub-folder gets at least 1.
        if (!ctx.sub.empty()) {
            // Records of a folder with sub-folders are spread over them.
            const auto& subs = m_subs[ctx.folder->path];
            int total = std::max(1, m_opt.documents);
            int index = 0;
            for (size_t i = 0; i < subs.size(); ++i)
                if (subs[i].name == ctx.sub)
                    index = static_cast<int>(i);
            int per = total / static_cast<int>(subs.size());
            int extra = total % static_cast<int>(subs.size());
            count = std::max(1, per + (index < extra ? 1 : 0));
        }
        const auto categories =
            ctx.folder->name == "SURVEY" ? surveyCategories(*ctx.folder) : std::vector<const LayoutFolder*>();
        for (int i = 0; i < count; ++i) {
            // Numbering runs per folder path across calls, so the records of ORG002 continue after
            // those of ORG001.
            int record = ++m_folderRecords[ctx.folder->path];
            ctx.record = record;
            ctx.groupIndex = 1;
            ctx.boring = ctx.folder->reader == 6 ? record : ctx.boring;
            ctx.surveyIndex = i;
            // In drawing folders (reader 8) records 3, 7, 11 and so on are on paper only.
            ctx.paper = ctx.folder->reader == 8 && record % 4 == 3;
            static const char* subdivs[] = {"KEISAN", "KANSOKU", "ZUMEN"};
            ctx.div = "SEIKA";
            // record 1 gives KANSOKU, record 2 ZUMEN, record 3 KEISAN.
            ctx.subdiv = subdivs[record % 3];
            ctx.lastTitle.clear();
            // For SURVEY the record count equals the number of categories (recordCount), so record
            // i takes category i's title.
            if (!categories.empty())
                ctx.lastTitle = categories[static_cast<size_t>(i)]->jpn;
            addGroup([&](XNode& e) { fill(e, node.children, ctx); });
        }
        // Reset so that fields after the record group plan their files again.
        ctx.paper = false;
        return;
    }
    if (node.hasRole("each_sub")) {
        // In the index file the argument names the folder whose sub-folders are listed.
        std::string target = node.roleArgs("each_sub");
        const LayoutFolder* folder = ctx.folder;
        if (!target.empty()) {
            folder = nullptr;
            for (const auto& f : m_layout.folders)
                if (f.depth == 1 && f.name == target && m_subs.count(f.path))
                    folder = &f;
            if (!folder)
                return;
        }
        for (const auto& sub : subsOf(*folder)) {
            Ctx inner = ctx;
            inner.sub = sub.name;
            inner.subJpn = sub.jpn;
            inner.lastTitle = sub.jpn;
            addGroup([&](XNode& e) { fill(e, node.children, inner); });
        }
        return;
    }
    if (node.hasRole("each_boring")) {
        // One group per boring and core photo; group k covers depths (k-1)*5 to k*5, so k = 2
        // gives 5.00 to 10.00.
        for (int b = 1; b <= m_opt.borings; ++b)
            for (int k = 1; k <= m_opt.corePhotos; ++k) {
                ctx.boring = b;
                ctx.groupIndex = k;
                ctx.lastTitle = "コア写真 B-" + std::to_string(b);
                addGroup([&](XNode& e) { fill(e, node.children, ctx); });
            }
        return;
    }
    if (node.hasRole("each_site")) {
        // m_sites holds the sites set by the last test folder planned (reader 7 or 9); site
        // numbers start at 1.
        for (size_t i = 0; i < m_sites.size(); ++i) {
            ctx.site = static_cast<int>(i) + 1;
            ctx.siteFolder = m_sites[i].folder;
            ctx.siteName = m_sites[i].name;
            ctx.boring = m_sites[i].boring;
            ctx.lastTitle = m_sites[i].name;
            addGroup([&](XNode& e) { fill(e, node.children, ctx); });
        }
        return;
    }
    int count = groupCount(node, ctx);
    // Restored after the loop so that an enclosing repeated group keeps its own index.
    int outerIndex = ctx.groupIndex;
    for (int i = 1; i <= count; ++i) {
        if (node.repeat == '*' || node.repeat == '+')
            ctx.groupIndex = i;
        addGroup([&](XNode& e) { fill(e, node.children, ctx); });
    }
    ctx.groupIndex = outerIndex;
}

// Roles are tried in order and the first known one gives the value; unknown roles are skipped.
// Without one, the fixed value is used, then a default by type: N gives "1", D the start date, A
// "A" plus the record number, and otherwise a mandatory field gets its own name and an optional
// one stays empty.
std::string Builder::fieldValue(const TemplateNode& node, Ctx& ctx, XNode& element) {
    const int r = ctx.record;
    const std::string& folderName = ctx.folder ? ctx.folder->name : std::string();
    bool found = false;
    std::string args;
    // With 3 documents: record 1 names 2 as lower, record 2 names 1 and 3, record 3 names 2 as
    // upper, and records from 4 on have no links.
    if (node.hasRole("meetlinks")) {
        // Records 1 to 4 form a chain: each names the one before as upper, the next as lower.
        int chain = std::min(4, m_opt.documents);
        if (r >= 2 && r <= chain)
            element.attrs.emplace_back("上位打合せ簿シリアル番号", std::to_string(r - 1));
        if (r >= 1 && r < chain)
            element.attrs.emplace_back("下位打合せ簿シリアル番号", std::to_string(r + 1));
    }
    for (const auto& role : node.roles) {
        std::string name = role.substr(0, role.find('('));
        args = node.roleArgs(name, &found);
        if (name == "file")
            return planFile(args, ctx);
        // The first DRAWINGF drawing is kept for drawing_ref fields; the index, which uses it, is
        // built after every folder.
        if (name == "cadfile") {
            std::string file = cadName(ctx, r);
            if (folderName == "DRAWINGF" && r == 1)
                m_firstDrawing = file;
            addFile(ctx.dir + file, file.ends_with(".SFC") ? PlannedFile::Kind::Sfc : PlannedFile::Kind::P21,
                    ctx.lastTitle);
            m_folderFiles[folderName].push_back(file);
            ctx.lastFile = file;
            return file;
        }
        if (name == "saffile") {
            // Reuses the last file's name with the extension ".SAF".
            std::string file = ctx.lastFile.substr(0, ctx.lastFile.rfind('.')) + ".SAF";
            addFile(ctx.dir + file, PlannedFile::Kind::Text, ctx.lastTitle);
            return file;
        }
        // Photo and drawing folders override the pooled title. Photo record 10 gives "床掘り状況（その２）
        // No.10", since pick cycles the eight photo titles.
        if (name == "title") {
            std::string title = ctx.lastTitle.empty() ? pick(poolKeyOf(*ctx.folder), r) : ctx.lastTitle;
            if (ctx.folder->setter == 8)
                title = pick("PHOTO", r) + (r > 8 ? " No." + std::to_string(r) : "");
            if (ctx.folder->reader == 4 || ctx.folder->reader == 8)
                title = pick("DRAWING", r);
            ctx.lastTitle = title;
            return title;
        }
        if (name == "jpn") // a Japanese name only where the record's title is known (it is optional)
            return ctx.lastTitle.empty() ? std::string() : ctx.lastTitle + "（" + ctx.lastFile + "）";
        if (name == "serial")
            return std::to_string(r);
        if (name == "meetlinks")
            continue;
        if (name == "media_no")
            return "1";
        if (name == "media_count")
            return std::to_string(m_opt.media);
        if (name == "standard")
            return ctx.label;
        if (name == "folder")
            return args; // settled when every file is planned (see m_folderNodes)
        if (name == "sub_path")
            return "OTHRS/" + ctx.sub;
        if (name == "sub_jpn" || name == "subjpn")
            return ctx.subJpn;
        if (name == "subname")
            return ctx.sub;
        if (name == "year")
            return "2023";
        if (name == "number")
            return isDesign() ? "R5-D" + pad(static_cast<int>(m_opt.seed % 1000), 3) + "-01"
                              : "0" + pad(static_cast<int>(m_opt.seed % 100000000), 9);
        if (name == "construction_name")
            return isDesign() ? "令和５年度　常陸川護岸詳細設計業務" : "令和５年度　常陸川堤防改修工事";
        if (name == "corins")
            return pad(static_cast<int>(m_opt.seed % 1000000), 10);
        if (name == "address")
            return "茨城県常総市水海道橋本町";
        if (name == "start_date")
            return date(0);
        if (name == "end_date")
            return date(330);
        // Record r lies 10 + 7r days from the start, capped at 320; date_after falls two days
        // later, capped at 325 (record 1: offsets 17 and 19).
        if (name == "date")
            return date(std::min(320, 10 + r * 7));
        if (name == "date_after")
            return date(std::min(325, 12 + r * 7));
        if (name == "summary")
            return isDesign() ? "護岸詳細設計 １式、関係機関協議資料作成 １式"
                              : "築堤工 １式、護岸工 L=250m、付帯道路工 １式";
        if (name == "line_name") {
            const std::string& index = m_layout.folders.front().ref;
            return index.rfind("INDEX_CB", 0) == 0 || index.rfind("INDEX_DB", 0) == 0 ? "常総合同庁舎"
                                                                                      : "一級河川　常陸川";
        }
        if (name == "contractor")
            return "株式会社　常総建設";
        // Chosen by the last file's extension, so a P21 or SFC drawing names the CAD software.
        if (name == "software")
            return ctx.lastFile.size() > 4 && (upper(ctx.lastFile.substr(ctx.lastFile.size() - 3)) == "P21" ||
                                               upper(ctx.lastFile.substr(ctx.lastFile.size() - 3)) == "SFC")
                       ? "CAD作図ソフト Ver.8.0"
                       : "文書作成ソフト Ver.16.0";
        if (name == "content")
            return ctx.lastTitle + "の本文";
        if (name == "meet_form")
            return "打合せ簿";
        if (name == "meet_kind") {
            static const char* kinds[] = {"協議", "承諾", "提出", "報告", "指示", "通知"};
            return kinds[(r - 1) % 6];
        }
        // Records 2, 5, 8 and so on are written by the ordering side and addressed to the
        // contractor; addressee always takes the other side.
        if (name == "author")
            return r % 3 == 2 ? "発注者" : "受注者";
        if (name == "addressee")
            return r % 3 == 2 ? "受注者" : "発注者";
        if (name == "drawing_ref")
            return m_firstDrawing;
        if (name == "file_media")
            return "1";
        if (name == "photo_major")
            return "工事";
        if (name == "photo_kind") {
            static const char* kinds[] = {"着手前及び完成写真", "施工状況写真", "品質管理写真",
                                          "出来形管理写真",     "安全管理写真", "使用材料写真"};
            return kinds[(r - 1) % 6];
        }
        if (name == "photo_work")
            return "護岸工";
        if (name == "photo_type")
            return r % 2 ? "護岸基礎工" : "法覆護岸工";
        if (name == "photo_detail")
            return r % 2 ? "基礎コンクリート" : "コンクリートブロック張";
        // Record 7 gives "No.13+15.0 付近": 12 + 7/5 and (7*5) % 20.
        if (name == "place")
            return "No." + std::to_string(12 + r / 5) + "+" + std::to_string((r * 5) % 20) + ".0 付近";
        // Set on the first record and on every tenth.
        if (name == "flag")
            return r == 1 || r % 10 == 0 ? "1" : "0";
        if (name == "survey_kind") {
            // Past the last category it falls back to a plain survey name.
            auto cats = surveyCategories(*ctx.folder);
            return ctx.surveyIndex < static_cast<int>(cats.size())
                       ? cats[static_cast<size_t>(ctx.surveyIndex)]->jpn
                       : std::string("測量");
        }
        if (name == "survey_subkind")
            return {};
        if (name == "survey_path") {
            auto cats = surveyCategories(*ctx.folder);
            return ctx.surveyIndex < static_cast<int>(cats.size())
                       ? "SURVEY/" + cats[static_cast<size_t>(ctx.surveyIndex)]->name
                       : std::string("SURVEY");
        }
        if (name == "survey_div")
            return ctx.div;
        if (name == "survey_subdiv")
            return ctx.subdiv;
        if (name == "boring_name")
            return "B-" + std::to_string(ctx.boring);
        if (name == "boring_no")
            return pad(ctx.boring, 3);
        if (name == "core_top")
            return std::to_string((ctx.groupIndex - 1) * 5) + ".00";
        if (name == "core_bottom")
            return std::to_string(ctx.groupIndex * 5) + ".00";
        if (name == "site_name")
            return ctx.siteName.empty() && !m_sites.empty() ? m_sites.front().name : ctx.siteName;
        if (name == "site_folder")
            return ctx.siteFolder;
        // Sites without a boring (boring 0) have no boring file to refer to.
        if (name == "bed_ref")
            return ctx.boring > 0 ? "BED" + pad(ctx.boring, 4) + ".XML" : std::string();
        if (name == "test_name") {
            // Also becomes the record's title, so a following file field takes it; site 2 with
            // group 1 picks the second test.
            ctx.lastTitle = pick("TEST", ctx.site + ctx.groupIndex - 1);
            return ctx.lastTitle;
        }
        if (name == "sample_no")
            return "T-" + std::to_string(ctx.groupIndex);
        if (name == "photo_content")
            return ctx.groupIndex % 2 ? "供試体 試験前" : "供試体 試験後";
        // "0" marks a record delivered on paper (see the paper flag in fillNode).
        if (name == "paper")
            return ctx.paper ? "0" : "1";
        if (name == "drawno")
            return "A-" + pad(r, 3);
        if (name == "omit")
            return {};
    }
    if (node.hasValue)
        return node.value;
    switch (node.type) {
    case 'N':
        return "1";
    case 'D':
        return date(0);
    case 'A':
        return "A" + pad(r, 3);
    default:
        return node.need == 'M' ? node.name : std::string();
    }
}

// Folders whose files are only listed get documents/2 files, at least 1: CSV files in ICON (kept
// as Text), PDFs elsewhere.
void Builder::planFolder(const LayoutFolder& folder) {
    if (omitted(folder))
        return;
    Ctx ctx;
    ctx.folder = &folder;
    ctx.dir = folder.path;
    ctx.label = folder.label;
    if (folder.reader == 2) {
        // A folder whose files are simply listed.
        int count = std::max(1, m_opt.documents / 2);
        for (int i = 1; i <= count; ++i) {
            std::string name =
                folder.name == "ICON" ? "ICON" + pad(i, 4) + ".CSV" : "SPEC" + pad(i, 4) + ".PDF";
            addFile(folder.path + name, name.back() == 'F' ? PlannedFile::Kind::Pdf : PlannedFile::Kind::Text,
                    folder.jpn);
        }
        return;
    }
    // A folder without a template or management file name plans nothing.
    if (folder.ref.empty() || folder.xml.empty())
        return;
    const Template* tmpl = m_table.findTemplate(folder.ref);
    if (!tmpl)
        throw std::runtime_error("layout names unknown template " + folder.ref);
    if (folder.reader == 7 || folder.reader == 9) {
        // Test sites: a site per boring of this survey, an existing hole and another site.
        m_sites.clear();
        for (int b = 1; b <= m_opt.borings; ++b)
            m_sites.push_back({"BRG" + pad(b, 4), "B-" + std::to_string(b), b});
        m_sites.push_back({"BRG0001A", "既設孔 No.1", 0});
        m_sites.push_back({"SIT0001", "原位置試験地点 No.1", 0});
    }
    if (tmpl->nodes.empty())
        return;
    auto root = buildFile(*tmpl, folder.root, ctx);
    // A management file whose root got no children is not delivered, and then neither are its
    // layer lists.
    if (root->children.empty())
        return;
    m_management.push_back({folder.path + folder.xml, folder.dtd, root});
    if (folder.reader == 8) {
        // Layer lists of the drawing folder: the standard one, and the originals' one in ORG.
        addFile(folder.path + "LAYERL_S.TXT", PlannedFile::Kind::Text, "レイヤリスト");
        addFile(folder.path + "ORG/LAYERL_O.TXT", PlannedFile::Kind::Text, "レイヤリスト");
    }
}

// Runs after every folder is planned, since it reads the MEET and PLAN file lists and the OTHRS
// sub-folders.
void Builder::addBinder() {
    const auto& meet = m_folderFiles["MEET"];
    const auto& plan = m_folderFiles["PLAN"];
    if (meet.empty() && plan.empty())
        return;
    m_binder = std::make_shared<XNode>();
    m_binder->name = "BinderData";
    auto entry = [&](const std::string& name, const std::string& store) {
        XNode* e = m_binder->add("バインダ情報");
        e->add("バインダ名", name);
        e->add("格納フォルダ名", store);
        return e;
    };
    // Only files directly in dir, not in deeper directories.
    auto filesIn = [&](const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& f : m_files)
            if (f->path.rfind(dir, 0) == 0 && f->path.find('/', dir.size()) == std::string::npos)
                names.push_back(f->path.substr(dir.size()));
        return names;
    };
    if (!meet.empty()) {
        // The first two meeting records by serial number, and the last one's file in a nested binder.
        XNode* e = entry("協議関係", "MEET");
        // At most two serial numbers; the nested binder appears only when there are more than two
        // documents and names the last meeting file.
        for (int s = 1; s <= std::min(2, m_opt.documents); ++s)
            e->add("シリアル番号", std::to_string(s));
        if (m_opt.documents > 2) {
            XNode* nested = e->add("バインダ情報");
            nested->add("バインダ名", "協議関係（添付資料）");
            nested->add("格納フォルダ名", "MEET");
            nested->add("ファイル名", meet.back());
        }
    }
    if (!plan.empty())
        entry("施工計画書綴", "PLAN")->add("ファイル名", plan.front());
    auto othrs = m_subs.find("OTHRS/");
    if (othrs != m_subs.end() && !othrs->second.empty()) {
        // A free folder below the first sub-folder gets a Japanese name from the binder file.
        const std::string first = "OTHRS/" + othrs->second.front().name + "/";
        // Planned here, before the index is built, so its directories are already in m_dirs when
        // folder entries are pruned.
        addFile(first + "DOC01/FREE0001.PDF", PlannedFile::Kind::Pdf, "任意資料");
        entry("品質管理記録（任意）", first + "DOC01");
        if (othrs->second.size() > 1) {
            const std::string second = "OTHRS/" + othrs->second[1].name;
            auto names = filesIn(second + "/");
            XNode* e = entry("出来形管理綴", second);
            if (!names.empty())
                e->add("ファイル名", names.front());
        }
    }
}

GenResult Builder::build() {
    // Folder 0 is the root, whose index file is built last.
    for (size_t i = 1; i < m_layout.folders.size(); ++i)
        planFolder(m_layout.folders[i]);
    for (const auto& g : m_layout.genFiles) {
        if (omittedPath(g.path))
            continue;
        std::string dir = g.path.substr(0, g.path.rfind('/') + 1);
        // The folder these files belong to: the layout folder whose path is the longest prefix.
        const LayoutFolder* owner = &m_layout.folders.front();
        for (const auto& f : m_layout.folders)
            if (!f.path.empty() && dir.rfind(f.path, 0) == 0 && f.path.size() >= owner->path.size())
                owner = &f;
        // A generated file without a template is delivered as a PDF.
        if (g.ref.empty()) {
            addFile(g.path, PlannedFile::Kind::Pdf, "電子土質試験結果一覧表");
            continue;
        }
        const Template* tmpl = m_table.findTemplate(g.ref);
        if (!tmpl)
            throw std::runtime_error("layout names unknown template " + g.ref);
        // A copy of the owner carrying the generated file's DTD, so that @dtdnum reflects that
        // DTD.
        LayoutFolder virtualFolder = *owner;
        virtualFolder.dtd = g.dtd;
        Ctx ctx;
        ctx.folder = &virtualFolder;
        ctx.dir = dir;
        ctx.label = g.label;
        auto root = buildFile(*tmpl, g.root, ctx);
        if (!root->children.empty())
            m_management.push_back({g.path, g.dtd, root});
    }
    // Binder information belongs to the civil and electrical construction records.
    const std::string& indexRef = m_layout.folders.front().ref;
    // The index template's name prefix marks the record types that carry a binder file.
    if (m_opt.binder && (indexRef.rfind("INDEX_C@", 0) == 0 || indexRef.rfind("INDEX_EC@", 0) == 0))
        addBinder();

    // The index file comes last: it lists the folders that hold files.
    const LayoutFolder& rootFolder = m_layout.folders.front();
    const Template* indexTmpl = m_table.findTemplate(rootFolder.ref);
    if (!indexTmpl)
        throw std::invalid_argument("code " + std::to_string(m_opt.code) + " has no index template");
    Ctx ctx;
    ctx.folder = &rootFolder;
    ctx.label = rootFolder.label;
    auto index = buildFile(*indexTmpl, rootFolder.root, ctx);
    // Inserted first so that the index is written first and listed first in the result.
    m_management.insert(m_management.begin(), {rootFolder.xml, rootFolder.dtd, index});
    for (const auto& f : m_folderNodes) {
        // A folder entry's text is a directory path in the same form as m_dirs; mandatory entries
        // stay even with no files.
        if (m_dirs.count(f.node->text) || f.mandatory)
            continue;
        auto& siblings = f.parent->children;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [&](const std::unique_ptr<XNode>& c) { return c.get() == f.node; }),
                       siblings.end());
    }

    // Spread the delivered files over the media in order.
    const int media = std::max(1, m_opt.media);
    // Files are cut into consecutive runs: 10 files over 3 media go 4, 3 and 3 to media 1, 2 and
    // 3.
    const size_t n = m_files.size();
    for (size_t i = 0; i < n; ++i)
        m_files[i]->medium = 1 + static_cast<int>(i * static_cast<size_t>(media) / std::max<size_t>(n, 1));
    // Only now do file_media fields get the real medium of their file.
    for (auto& [node, file] : m_fileMediaNodes)
        node->text = std::to_string(file->medium);

    GenResult result;
    result.code = m_layout.code;
    result.mainCode = m_layout.mainCode;
    result.indexFile = rootFolder.xml;
    for (const auto& m : m_management)
        result.managementFiles.push_back(m.path);

    // Binary mode keeps the CR LF of the management texts; parent directories are created and old
    // contents truncated.
    auto write = [](const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    };
    // Management files, DTDs and the binder are written on every medium; delivered files only on
    // their own.
    for (int medium = 1; medium <= media; ++medium) {
        // The files written for each (kind, slot) of the picture pool on this medium.
        std::map<std::pair<int, int>, fs::path> pooled;
        fs::path root = media == 1 ? m_opt.outDir : m_opt.outDir / mediumFolderName(medium);
        fs::create_directories(root);
        result.mediaRoots.push_back(root);
        // Rewritten before the management files are written, so each medium's index carries its
        // own number.
        for (XNode* node : m_mediaNumberNodes)
            node->text = std::to_string(medium);
        for (const auto& m : m_management) {
            write(root / m.path, managementText(*m.root, m.dtd));
            if (!m.dtd.empty()) {
                std::string dir = m.path.substr(0, m.path.rfind('/') + 1);
                write(root / (dir + m.dtd), dtdText(m.root->name, m.dtd));
            }
        }
        if (m_binder)
            write(root / "BINDER.XML", managementText(*m_binder, {}));
        for (const auto& file : m_files) {
            if (file->medium != medium)
                continue;
            std::string bytes;
            const std::string name = file->path.substr(file->path.rfind('/') + 1);
            const bool picture = file->kind == PlannedFile::Kind::Photo || file->kind == PlannedFile::Kind::Drawing ||
                                 file->kind == PlannedFile::Kind::Core || file->kind == PlannedFile::Kind::Specimen;
            std::uint64_t seed = file->seed;
            int width = m_opt.photoWidth, height = m_opt.photoHeight;
            std::pair<int, int> slot{static_cast<int>(file->kind), 0};
            // With a pool, the content depends only on the kind and slot, so pictures in the same
            // slot have identical bytes. The first is generated; later ones are hard-linked to it,
            // or copied when the link fails.
            if (picture && m_opt.distinctPictures > 0) {
                slot.second = static_cast<int>(file->seed % static_cast<std::uint64_t>(m_opt.distinctPictures));
                seed = m_opt.seed * 1000003ULL + static_cast<std::uint64_t>(slot.first) * 7919ULL +
                       static_cast<std::uint64_t>(slot.second) * 104729ULL + 17;
                // The slots vary in size as cameras do: 3/4, 1 and 5/4 of the size asked for.
                const int scale = 3 + slot.second % 3;
                width = m_opt.photoWidth * scale / 4;
                height = m_opt.photoHeight * scale / 4;
                if (const auto it = pooled.find(slot); it != pooled.end()) {
                    const fs::path target = root / file->path;
                    fs::create_directories(target.parent_path());
                    std::error_code ec;
                    // Any existing target is removed first, since a hard link cannot replace an
                    // existing file.
                    fs::remove(target, ec);
                    fs::create_hard_link(it->second, target, ec);
                    if (ec)
                        fs::copy_file(it->second, target, fs::copy_options::overwrite_existing);
                    result.files.push_back({file->path, medium});
                    continue;
                }
            }
            switch (file->kind) {
            case PlannedFile::Kind::Photo:
                bytes = makeJpeg(PictureKind::SitePhoto, width, height,
                                 m_opt.jpegQuality, seed);
                break;
            case PlannedFile::Kind::Drawing:
                bytes = makeJpeg(PictureKind::LineDrawing, width, height,
                                 m_opt.jpegQuality, seed);
                break;
            case PlannedFile::Kind::Core:
                // Core boxes are half as tall and specimens half as large in both directions.
                bytes = makeJpeg(PictureKind::CoreBox, width, height / 2,
                                 m_opt.jpegQuality, seed);
                break;
            case PlannedFile::Kind::Specimen:
                bytes = makeJpeg(PictureKind::Specimen, width / 2, height / 2,
                                 m_opt.jpegQuality, seed);
                break;
            case PlannedFile::Kind::Pdf:
                bytes = makePdf(name, "Sample document of the veritan deliverable generator.\n" + file->path +
                                          "\nmedium " + std::to_string(file->medium));
                break;
            case PlannedFile::Kind::P21:
                bytes = makeP21(name, file->path);
                break;
            case PlannedFile::Kind::Sfc:
                bytes = makeSfc(name, file->title);
                break;
            case PlannedFile::Kind::Xml: {
                XNode data;
                data.name = "データファイル";
                data.add("ファイル名", name);
                data.add("内容", file->title);
                bytes = managementText(data, {});
                break;
            }
            case PlannedFile::Kind::TemplateXml:
                bytes = managementText(*file->xml, {});
                break;
            case PlannedFile::Kind::Text:
                // Plain text files hold the title and path, converted to Shift_JIS.
                bytes = utf8ToCp932(file->title + "\r\n" + file->path + "\r\n");
                break;
            }
            write(root / file->path, bytes);
            if (picture && m_opt.distinctPictures > 0)
                pooled.emplace(slot, root / file->path);
            result.files.push_back({file->path, medium});
        }
    }
    return result;
}

} // namespace

// Checks the output folder, the media count (1 to 20) and that the code has a layout with at least
// one folder before any file is planned or written.
GenResult generateDeliverable(const GenOptions& options) {
    if (options.outDir.empty())
        throw std::invalid_argument("no output folder");
    if (options.media < 1 || options.media > 20)
        throw std::invalid_argument("media must be 1 to 20");
    const LayoutTable& table = LayoutTable::instance();
    const Layout* layout = table.layout(options.code);
    if (!layout || layout->folders.empty())
        throw std::invalid_argument("no deliverable layout for code " + std::to_string(options.code));
    Builder builder(options, *layout, table);
    return builder.build();
}

} // namespace veritan::gen
