/*
 * Assigns delivered-file paths to the file entities of one folder. SetFileNamesOf picks the setter
 * through CreateFileNameSetter, using the folder's StructureType, and runs it. Every setter builds
 * a tree path from folder paths, fixed sub-folder names and the file's Name, then passes it to
 * assignPath, the only place a path is written. TFileNameSetter walks the whole subtree.
 * TChildFilesSetter walks the folder's documents and folders, looking through binders, and leaves
 * the path shape to PathOf in its subclasses. The boring and soil-test setters match file nodes by
 * element name.
 */
#include "reading/FileNameSetters.h"

#include "base/PathResolver.h"
#include "base/Xml.h"

#include <cstring>
#include <vector>

namespace veritan {

namespace {

// The folder path fragment of a child text: the text followed by '\', or empty.
std::string folderPart(pugi::xml_node node, const char* name) {
    // Example: a text "A" gives "A\". A missing or empty child gives "", so the fragment drops out
    // of the joined path instead of leaving a lone separator.
    std::string text = ChildText(node, name);
    if (!text.empty())
        text += '\\';
    return text;
}

// Visits only the direct file children of the entity. An entity that is not a node has none, and
// files deeper down are left to the caller's own walk.
template <class Visit> void forEachFile(const TCustomEntity& entity, Visit visit) {
    if (const TCustomEntityNode* node = asNode(&entity))
        for (const auto& child : node->Children)
            if (TEdlFile* file = asFile(child.get()))
                visit(*file);
}

} // namespace

void TCustomFileNameSetter::assignPath(const PathResolver& root, TEdlFile& file,
                                       const std::string& treePath) {
    // A path set earlier, on this or a previous medium, is never overwritten, and an empty tree
    // path names nothing.
    if (!file.DeliveredFile->Path.empty() || treePath.empty())
        return;
    // Both checks must pass: the file must exist below the root and the path must resolve. When
    // resolve yields nothing, the file stays without a path and can get one when a later medium is
    // read.
    if (!root.fileExists(treePath))
        return;
    if (auto path = root.resolve(treePath))
        file.DeliveredFile->Path = path->string();
}

void TFileNameSetter::SetFileNames(const PathResolver& root, TEdlFolder& folder) const {
    // Uses an explicit stack instead of recursion; the starting folder is the first node handled.
    std::vector<TCustomEntityNode*> pending{&folder};
    while (!pending.empty()) {
        TCustomEntityNode* current = pending.back();
        pending.pop_back();
        // Documents and files take the path of the nearest folder: the node itself when it is one,
        // else the folder that FolderOf finds above it. With neither, the path is relative to the
        // root.
        const TEdlFolder* place = asFolder(current) ? asFolder(current) : FolderOf(current);
        const std::string path = place ? place->GetPath() : std::string();
        // Children are handled in order; nodes found are handled after this one's documents.
        std::vector<TCustomEntityNode*> nested;
        for (const auto& child : current->Children) {
            TCustomEntity* entity = child.get();
            // A document's files sit directly in the folder's directory; e.g. folder path "DOC\"
            // and file "A.PDF" give "DOC\A.PDF".
            if (asDocument(entity)) {
                forEachFile(*entity, [&](TEdlFile& file) { assignPath(root, file, path + file.Name); });
            } else if (TEdlFile* file = asFile(entity)) {
                // A file that the management file names for the folder itself.
                assignPath(root, *file, path + file->Name);
            } else if (TCustomEntityNode* node = asNode(entity); node && !node->Children.empty()) {
                // Childless nodes are not pushed, since they hold nothing to assign.
                nested.push_back(node);
            }
        }
        // Pushed in reverse so the first nested node is popped first, which keeps the walk depth
        // first in child order.
        pending.insert(pending.end(), nested.rbegin(), nested.rend());
    }
}

void TChildFilesSetter::SetFileNames(const PathResolver& root, TEdlFolder& folder) const {
    // Documents filed in binders (nested at any depth) are still the folder's: a refresh reads the
    // next medium while the binders of the first read are in place.
    std::vector<const TCustomEntityNode*> pending{&folder};
    while (!pending.empty()) {
        const TCustomEntityNode* current = pending.back();
        pending.pop_back();
        for (const auto& child : current->Children) {
            const TCustomEntity& entity = *child;
            // Binders are checked before documents and folders, and only their contents are
            // walked. PathOf still receives the outer folder, so a binder adds nothing to the
            // path.
            if (const TEdlBinder* binder = asBinder(&entity)) {
                pending.push_back(binder);
                continue;
            }
            // Other children, such as files directly under the folder, get no path from these
            // setters.
            if (!asDocument(&entity) && !asFolder(&entity))
                continue;
            forEachFile(entity,
                        [&](TEdlFile& file) { assignPath(root, file, PathOf(folder, entity, file)); });
        }
    }
}

std::string TOrgFileNameSetter::PathOf(const TEdlFolder& folder, const TCustomEntity&,
                                       const TEdlFile& file) const {
    return folder.GetPath() + "ORG\\" + file.Name;
}

std::string TCustomReportFileNameSetter::PathOf(const TEdlFolder& folder, const TCustomEntity&,
                                                const TEdlFile& file) const {
    // Only files whose node is the subclass's original-file element go to ORG. E.g. folder
    // "REPORT\" with an original "R.PDF" gives "REPORT\ORG\R.PDF"; any other file gives
    // "REPORT\R.PDF".
    if (std::strcmp(file.Node.name(), OriginalElement()) == 0)
        return folder.GetPath() + "ORG\\" + file.Name;
    return folder.GetPath() + file.Name;
}

std::string TSurvFileNameSetter::PathOf(const TEdlFolder& folder, const TCustomEntity& child,
                                        const TEdlFile& file) const {
    // Example: folder "SURVEY\", category child "A", an empty sub-category child and file "X.DAT"
    // give "SURVEY\A\X.DAT".
    return folder.GetPath() + folderPart(child.Node, "測量成果区分フォルダ名") +
           folderPart(child.Node, "測量細区分フォルダ名") + file.Name;
}

std::string TCorePicFileNameSetter::PathOf(const TEdlFolder&, const TCustomEntity&,
                                           const TEdlFile& file) const {
    // Relative to the data root whatever the folder is, so the folder argument is unused.
    return "BORING\\PIC\\" + file.Name;
}

std::string TPhotoFileNameSetter::PathOf(const TEdlFolder& folder, const TCustomEntity&,
                                         const TEdlFile& file) const {
    return folder.GetPath() + "PIC\\" + file.Name;
}

void TBoringFileNameSetter::SetFileNames(const PathResolver& root, TEdlFolder& folder) const {
    const TEdlFolder* parent = asFolder(folder.Parent);
    // Boring files are sought under the parent folder's path, not inside this folder's own path.
    // Without a parent folder they are sought at the root.
    const std::string base = parent ? parent->GetPath() : std::string();
    for (const auto& child : folder.Children) {
        if (!asFolder(child.get()))
            continue;
        // Only files directly in each sub-folder are considered. A file whose node matches none of
        // the three element names keeps whatever path it had.
        forEachFile(*child, [&](TEdlFile& file) {
            const char* node = file.Node.name();
            const char* sub = nullptr;
            if (std::strcmp(node, "ボーリング交換用データ") == 0)
                sub = "DATA\\";
            else if (std::strcmp(node, "電子柱状図") == 0)
                sub = "LOG\\";
            else if (std::strcmp(node, "電子簡略柱状図") == 0)
                sub = "DRA\\";
            if (sub)
                assignPath(root, file, base + sub + file.Name);
        });
    }
}

void TGRNTESTFileNameSetter::SetFileNames(const PathResolver& root, TEdlFolder& folder) const {
    const TEdlFolder* parent = asFolder(folder.Parent);
    const std::string parentPath = parent ? parent->GetPath() : std::string();
    const std::string testPath = folder.GetPath();
    for (const auto& category : folder.Children) {
        const TEdlFolder* categoryFolder = asFolder(category.get());
        if (!categoryFolder)
            continue;
        for (const auto& site : categoryFolder->Children) {
            if (!asFolder(site.get()))
                continue;
            // Each site's files are sought below the test folder, in the directory the site names.
            // An unnamed site gives the test folder itself.
            const std::string sitePath = testPath + folderPart(site->Node, "フォルダ名");
            forEachFile(*site, [&](TEdlFile& file) {
                const std::string node = file.Node.name();
                // Element names are matched exactly, in both spellings. The first pair goes to the
                // parent's DATA directory, the next four to the site directory and the last to the
                // site's TESTPIC directory; other nodes are left untouched.
                if (node == "ボーリング交換用データファイル名" ||
                    node == "ボーリング交換用データのファイル名")
                    assignPath(root, file, parentPath + "DATA\\" + file.Name);
                else if (node == "電子データシートファイル名" || node == "電子データシートのファイル名" ||
                         node == "データシート交換用データファイル名" ||
                         node == "データシート交換用データのファイル名")
                    assignPath(root, file, sitePath + file.Name);
                else if (node == "試料供試体写真情報")
                    assignPath(root, file, sitePath + "TESTPIC\\" + file.Name);
            });
        }
    }
    // Files held directly by the test folder are placed in the test folder's own directory, after
    // the site files.
    forEachFile(folder, [&](TEdlFile& file) { assignPath(root, file, testPath + file.Name); });
}

std::unique_ptr<TCustomFileNameSetter> CreateFileNameSetter(std::uint8_t structureType) {
    // Only the low seven bits choose the setter; e.g. 0x81 and 0x01 both give TFileNameSetter,
    // while 0 or 11 give null.
    switch (structureType & 0x7F) {
    case 1:
        return std::make_unique<TFileNameSetter>();
    case 2:
        return std::make_unique<TOrgFileNameSetter>();
    case 3:
        return std::make_unique<TReportFileNameSetter>();
    case 4:
        return std::make_unique<TSurvFileNameSetter>();
    case 5:
        return std::make_unique<TBoringFileNameSetter>();
    case 6:
        return std::make_unique<TCorePicFileNameSetter>();
    case 7:
        return std::make_unique<TGRNTESTFileNameSetter>();
    case 8:
        return std::make_unique<TPhotoFileNameSetter>();
    case 9:
        return std::make_unique<TEzDocFileNameSetter>();
    case 10:
        return std::make_unique<TEzDrawFileNameSetter>();
    default:
        return nullptr;
    }
}

void SetFileNamesOf(const PathResolver& root, TEdlFolder& folder) {
    // A null setter leaves the folder's files without paths.
    if (auto setter = CreateFileNameSetter(folder.Property.StructureType))
        setter->SetFileNames(root, folder);
}

} // namespace veritan
