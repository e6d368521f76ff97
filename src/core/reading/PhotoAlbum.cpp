/*
 * Reads a photo folder's PHOTO.XML into a PhotoAlbum. readPhotoAlbum finds the file either
 * directly in the folder or in its PHOTO subfolder, then loads it. Each root child named 写真情報
 * becomes a PhotoRecord through readRecord. Each photograph is then looked up in PIC and each
 * drawing in DRA, through one PathResolver rooted at the photo folder. A missing folder, a missing
 * file or a parse failure is thrown as EPhotoAlbumError, with its message built by replaced.
 */
#include "reading/PhotoAlbum.h"

#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/Xml.h"

#include <cstring>
#include <memory>
#include <vector>

namespace veritan {

namespace {

constexpr const char* kManagementFile = "PHOTO.XML";
constexpr const char* kPhotoRecord = "写真情報";
constexpr const char* kDrawingGroup = "付加情報";
constexpr const char* kDrawingFile = "参考図ファイル名";
constexpr const char* kDrawingJpnName = "参考図ファイル日本語名";
constexpr const char* kDrawingTitle = "参考図タイトル";

// Pairs an element name with the PhotoRecord string member its text fills, so readRecord can find
// the target by scanning the table.
struct FieldName {
    const char* name;
    std::string PhotoRecord::*field;
};

// Element names of a record and where their text goes; the first occurrence in document order wins.
const FieldName kFields[] = {
    {"シリアル番号", &PhotoRecord::serial},
    {"写真ファイル名", &PhotoRecord::fileName},
    {"写真ファイル日本語名", &PhotoRecord::fileJpnName},
    {"メディア番号", &PhotoRecord::mediaNo},
    {"写真-大分類", &PhotoRecord::major},
    {"写真区分", &PhotoRecord::kind},
    {"工種", &PhotoRecord::work},
    {"種別", &PhotoRecord::type},
    {"細別", &PhotoRecord::detail},
    {"写真タイトル", &PhotoRecord::title},
    {"撮影箇所", &PhotoRecord::place},
    {"撮影年月日", &PhotoRecord::date},
    {"代表写真", &PhotoRecord::representative},
    {"提出頻度写真", &PhotoRecord::frequency},
    {"施工管理値", &PhotoRecord::controlValue},
    {"請負者説明文", &PhotoRecord::contractorNote},
};

bool named(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Strips spaces, tabs, CR and LF at both ends; text made only of these gives an empty string, e.g.
// " \r\n" gives "".
std::string trimmed(std::string text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string textOf(pugi::xml_node node) {
    return trimmed(NodeText(node));
}

// Takes the first match of each field anywhere below the group, so the order and nesting of the
// fields inside one group do not matter.
PhotoDrawing drawingOfGroup(pugi::xml_node group) {
    PhotoDrawing d;
    d.fileName = textOf(FindNodeDeep(group, kDrawingFile));
    d.jpnName = textOf(FindNodeDeep(group, kDrawingJpnName));
    d.title = textOf(FindNodeDeep(group, kDrawingTitle));
    return d;
}

// The fields of one record. Reference drawings come from each 付加情報 group; a record written without
// the groups lists the drawing fields in a row, each 参考図ファイル名 starting a new drawing.
PhotoRecord readRecord(pugi::xml_node record) {
    PhotoRecord r;
    // Walks the record depth first in document order without recursion: children are pushed last
    // to first, so popping yields the first child first.
    std::vector<pugi::xml_node> stack;
    for (pugi::xml_node child = record.last_child(); child; child = child.previous_sibling())
        stack.push_back(child);
    PhotoDrawing* loose = nullptr; // the drawing that loose drawing fields belong to
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        if (node.type() != pugi::node_element)
            continue;
        const char* name = node.name();
        // push_back may reallocate drawings, so the loose pointer is dropped here; loose fields
        // that follow a group start a new drawing.
        if (std::strcmp(name, kDrawingGroup) == 0) {
            r.drawings.push_back(drawingOfGroup(node));
            loose = nullptr;
            continue;
        }
        if (std::strcmp(name, kDrawingFile) == 0 || std::strcmp(name, kDrawingJpnName) == 0 ||
            std::strcmp(name, kDrawingTitle) == 0) {
            std::string PhotoDrawing::*field = std::strcmp(name, kDrawingFile) == 0 ? &PhotoDrawing::fileName
                                               : std::strcmp(name, kDrawingJpnName) == 0
                                                   ? &PhotoDrawing::jpnName
                                                   : &PhotoDrawing::title;
            // A new drawing starts when there is none yet, on every 参考図ファイル名, or when the field is
            // already filled. E.g. ファイル名 A, タイトル T, タイトル U gives {A, "", T} and {"", "", U}.
            if (!loose || field == &PhotoDrawing::fileName || !((*loose).*field).empty()) {
                r.drawings.emplace_back();
                loose = &r.drawings.back();
            }
            (*loose).*field = textOf(node);
            continue;
        }
        bool matched = false;
        for (const FieldName& f : kFields) {
            if (std::strcmp(name, f.name) == 0) {
                // A field keeps its first non-empty text; an earlier occurrence with empty text
                // does not block a later one.
                if ((r.*f.field).empty())
                    r.*f.field = textOf(node);
                matched = true;
                break;
            }
        }
        // A matched field is not descended into, so elements nested inside it are never read;
        // unmatched elements, such as wrapper groups, are searched.
        if (matched)
            continue;
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
            stack.push_back(child);
    }
    // Drops drawings whose three fields are all empty, e.g. from an empty 付加情報 group or empty
    // loose elements.
    std::erase_if(r.drawings, [](const PhotoDrawing& d) {
        return d.fileName.empty() && d.jpnName.empty() && d.title.empty();
    });
    return r;
}

// "PIC\" + name when the name is a plain file name of the folder; none for a missing file.
std::optional<std::filesystem::path> fileIn(const PathResolver& resolver, const char* folder,
                                            const std::string& name) {
    // An empty name never resolves, so a record without 写真ファイル名 gets no path.
    if (name.empty())
        return std::nullopt;
    const std::string treePath = std::string(folder) + "\\" + name;
    if (!resolver.fileExists(treePath))
        return std::nullopt;
    return resolver.resolve(treePath);
}

std::string replaced(std::string text, const std::string& what) {
    // Only the first %s is replaced; text without one is returned unchanged.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, what);
    return text;
}

} // namespace

PhotoAlbum readPhotoAlbum(const std::filesystem::path& folderIn) {
    using Kind = EPhotoAlbumError::Kind;
    // Both error messages name folderIn as given, even after album.folder has been moved to PHOTO.
    if (folderIn.empty() || !folderExists(folderIn))
        throw EPhotoAlbumError(Kind::NoFolder,
                               replaced("写真フォルダ「%s」が見つかりません。", pathToUtf8(folderIn)));

    PhotoAlbum album;
    album.folder = folderIn;
    auto resolver = std::make_unique<PathResolver>(album.folder);
    std::optional<std::filesystem::path> file;
    if (resolver->fileExists(kManagementFile)) {
        file = resolver->resolve(kManagementFile);
    } else if (resolver->fileExists(std::string("PHOTO\\") + kManagementFile)) {
        // The deliverable's root was given: its photo folder is meant.
        album.folder = *resolver->resolve("PHOTO\\");
        // The resolver is rebuilt so that PHOTO.XML, PIC and DRA resolve inside the photo folder
        // rather than the root.
        resolver = std::make_unique<PathResolver>(album.folder);
        file = resolver->resolve(kManagementFile);
    }
    if (!file)
        throw EPhotoAlbumError(
            Kind::NoManagementFile,
            replaced("写真フォルダ「%s」に写真管理ファイル PHOTO.XML がありません。", pathToUtf8(folderIn)));
    album.managementFile = *file;

    std::unique_ptr<XmlFile> xml;
    try {
        xml = loadXmlFile(album.managementFile);
    } catch (const XmlLoadError& e) {
        // Line and column are added only when the load error reports a positive line; otherwise
        // only the description is added.
        std::string where = e.line() > 0
                                ? "（" + std::to_string(e.line()) + " 行 " + std::to_string(e.column()) +
                                      " 文字目: " + e.description() + "）"
                                : "（" + e.description() + "）";
        throw EPhotoAlbumError(Kind::Unreadable, replaced("写真管理ファイル「%s」を読み込めませんでした。",
                                                          pathToUtf8(album.managementFile)) +
                                                     where);
    } catch (const VeritanError&) {
        throw EPhotoAlbumError(Kind::Unreadable, replaced("写真管理ファイル「%s」を読み込めませんでした。",
                                                          pathToUtf8(album.managementFile)));
    }

    const pugi::xml_node root = xml->documentElement();
    // 適用要領基準 is searched anywhere below 基礎情報, not only as its direct child.
    album.standard = trimmed(NodeText(FindNodeDeep(root.child("基礎情報"), "適用要領基準")));
    // Only direct children of the root are taken as records; any other root child is skipped.
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (!named(child, kPhotoRecord))
            continue;
        PhotoRecord record = readRecord(child);
        record.path = fileIn(*resolver, "PIC", record.fileName);
        for (PhotoDrawing& d : record.drawings)
            d.path = fileIn(*resolver, "DRA", d.fileName);
        album.records.push_back(std::move(record));
    }
    return album;
}

} // namespace veritan
