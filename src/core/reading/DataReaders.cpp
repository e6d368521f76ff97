/*
 * Reads the folders of a deliverable tree from the disc and from their management XML files, with
 * one reader class per reader type, chosen by CreateDataReader. The search, free-folder and
 * fallback readers list disc files and folders that the tree does not yet hold by name. The XML
 * readers load files through LoadFile, which hands each parsed file to the shared container, and
 * turn their records into documents and files through the makers. Most Read methods build entities
 * only while folder.IsRead is false and set it through TXMLDataReader::Read, but set file paths on
 * every call, so reading again for another medium only adds what is missing.
 */
#include "reading/DataReaders.h"

#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/Text.h"
#include "base/Xml.h"
#include "reading/FileNameSetters.h"
#include "reading/Makers.h"
#include "reading/XmlContainer.h"
#include "reading/XmlWalk.h"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace veritan {

namespace {

// Each of these names is used both as the entity name and as the Japanese name of a core-photo
// folder: one per hole, plus one for records that match no hole.
constexpr const char* kCorePicFolder = "コア写真";
constexpr const char* kOtherCorePicFolder = "その他コア写真";
// Name of the sub-property of a boring folder that describes its core photographs; without it no
// core-photo folders are made.
constexpr const char* kCorePicProperty = "COREPIC";

// The property of a folder found on disc: listed as files.
TFolderProperty listedFolderProperty(const std::string& name, std::uint8_t readerType) {
    TFolderProperty property;
    property.Name = name;
    property.ReaderType = readerType;
    // The reader type given here decides how the new folder is read later: 11 makes it a free
    // folder again and 2 a search folder (see CreateDataReader).
    property.ViewType = vtFiles;
    property.Columns = {kStateColumn, kFileNameColumn};
    return property;
}

// Callers seed a set with these names and then insert each disc entry into it, so an entry already
// in the tree, or one listed twice, is skipped. For folders only direct child folders count.
std::unordered_set<std::string> childNames(const TCustomEntityNode& node, bool folders) {
    std::unordered_set<std::string> names;
    for (const auto& child : node.Children)
        if (folders ? asFolder(child.get()) != nullptr : asFile(child.get()) != nullptr)
            names.insert(child->Name);
    // Binders never hold folders here, so only a file lookup needs the binder walk below.
    if (folders)
        return names;
    // Files filed in binders (nested at any depth) are still present: a refresh lists the next medium
    // while the binders of the first read are in place.
    std::vector<const TCustomEntityNode*> binders;
    for (const auto& child : node.Children)
        if (const TEdlBinder* binder = asBinder(child.get()))
            binders.push_back(binder);
    // Nested binders are walked with an explicit stack instead of recursion.
    while (!binders.empty()) {
        const TCustomEntityNode* binder = binders.back();
        binders.pop_back();
        for (const auto& child : binder->Children) {
            if (asFile(child.get()))
                names.insert(child->Name);
            else if (const TEdlBinder* nested = asBinder(child.get()))
                binders.push_back(nested);
        }
    }
    return names;
}

// Compares the exact, case-sensitive name and looks only at direct children; the first match wins.
TEdlFolder* childFolder(const TCustomEntityNode& node, const std::string& name) {
    for (const auto& child : node.Children)
        if (TEdlFolder* folder = asFolder(child.get()); folder && folder->Name == name)
            return folder;
    return nullptr;
}

// A disc folder that readers take as a folder of the deliverable. Links to folders are not: a link back
// to an ancestor would make the disc tree endless.
bool isDiscFolder(const PathResolver& root, const std::string& folderPath, const PathResolver::Entry& entry) {
    if (!entry.isFolder)
        return false;
    // An entry whose path cannot be resolved under the root is not taken as a folder.
    const auto path = root.resolve(folderPath + entry.name);
    std::error_code ec;
    // With an error code is_symlink does not throw; on an error it returns false, so the entry
    // still counts as a folder.
    return path && !std::filesystem::is_symlink(*path, ec);
}

// Adds a visible file entity with its physical path for every file of the disc folder not yet present
// by name in owner; true when one was added.
bool addListedFiles(const PathResolver& root, const std::string& treePath, TCustomEntityNode& owner) {
    // Each successful insert also records the name, so the same name can never be added twice in
    // one call.
    std::unordered_set<std::string> present = childNames(owner, false);
    bool found = false;
    for (const auto& entry : root.entries(treePath)) {
        if (entry.isFolder || !present.insert(entry.name).second)
            continue;
        TEdlFile& file = TFileMaker::Make(owner, entry.name, false, true, pugi::xml_node(), std::string());
        // When the path cannot be resolved, the file keeps the path the maker gave it.
        if (auto path = root.resolve(treePath + entry.name))
            file.DeliveredFile->Path = path->string();
        found = true;
    }
    return found;
}

// Integers are shown without leading zeros ("007" -> "7"); anything else stays as it is.
std::string withoutLeadingZeros(const std::string& text) {
    int value = 0;
    // value is only read when parseInt succeeds, so its starting zero is never returned.
    return parseInt(text, value) ? std::to_string(value) : text;
}

// The record's name: its NameKey child, or else the first non-empty element of that name deeper in it.
std::string recordName(pugi::xml_node record, const std::string& nameKey) {
    std::string name = ChildText(record, nameKey);
    // With no NameKey there is nothing to look for deeper, so the direct child text is returned as
    // it is.
    if (!name.empty() || nameKey.empty())
        return name;
    walkUnhandledElements(record, [&](pugi::xml_node node) {
        // Once a name is found, every later call returns at once, so the first non-empty match in
        // walk order is kept.
        if (!name.empty())
            return true;
        if (nameKey == node.name())
            name = NodeText(node);
        return !name.empty();
    });
    return name;
}

} // namespace

// Returns nullptr when the file is absent or cannot be resolved; otherwise the container owns the
// parsed file, and nodes taken from it stay usable while it holds the file.
XmlFile* TCustomDataReader::LoadFile(const PathResolver& root, const std::string& treePath) {
    if (!root.fileExists(treePath))
        return nullptr;
    const auto path = root.resolve(treePath);
    if (!path)
        return nullptr;
    return &m_container.Add(loadXmlFile(*path));
}

// ---- search, free-folder and fallback readers -------------------------------------------------

bool TSearchDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    // Visible is only ever switched on here: a folder that is already visible stays so even when
    // no files are found. The method returns true in every case.
    if (!folder.IsRead) {
        const bool found = ListFiles(root, folder);
        if (!folder.Visible)
            folder.Visible = found;
    }
    return true;
}

bool TSearchDataReader::ListFiles(const PathResolver& root, TEdlFolder& folder) {
    return addListedFiles(root, folder.GetPath(), folder);
}

bool TFreeFolderDataReader::ListFiles(const PathResolver& root, TEdlFolder& folder) {
    // Files come first; the folders added below do not count toward the returned result.
    const bool found = TSearchDataReader::ListFiles(root, folder);
    const std::string path = folder.GetPath();
    std::unordered_set<std::string> present = childNames(folder, true);
    static const TJPNFolderMaker maker;
    for (const auto& entry : root.entries(path)) {
        if (!isDiscFolder(root, path, entry) || !present.insert(entry.name).second)
            continue;
        // Reader type 11 makes each new disc folder a free folder, which lists its own files and
        // folders when it is read.
        TEdlFolder& made = maker.Make(folder, entry.name, listedFolderProperty(entry.name, 11), false,
                                      pugi::xml_node(), entry.name);
        made.IncProgress = 1;
    }
    return found;
}

bool TFreeFolderDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    // Taken before the base Read, so ancestors are revealed only on the read that first lists the
    // folder.
    const bool wasRead = folder.IsRead;
    const bool result = TSearchDataReader::Read(root, folder);
    if (!wasRead && folder.Visible) {
        // Stops at the first visible ancestor. Example: in A/B/C with A visible and B hidden, a
        // visible C makes B visible and the loop stops at A.
        for (TEdlFolder* up = asFolder(folder.Parent); up && !up->Visible; up = asFolder(up->Parent))
            up->Visible = true;
    }
    return result;
}

bool TEtcDataReader::ListFiles(const PathResolver& root, TEdlFolder& folder) {
    // Files are listed only for this folder itself; the sub-folders made below are search folders
    // (type 2) and list their own files when they are read.
    const bool found = TSearchDataReader::ListFiles(root, folder);
    static const TJPNFolderMaker maker;
    // The disc tree below the folder, without recursion.
    std::vector<TEdlFolder*> pending{&folder};
    // Every folder of the subtree is walked, existing ones as well as new ones. Links to folders
    // are left out by isDiscFolder, so the walk ends.
    while (!pending.empty()) {
        TEdlFolder* current = pending.back();
        pending.pop_back();
        std::unordered_set<std::string> present = childNames(*current, true);
        const std::string currentPath = current->GetPath();
        for (const auto& entry : root.entries(currentPath)) {
            if (!isDiscFolder(root, currentPath, entry) || !present.insert(entry.name).second)
                continue;
            TEdlFolder& made = maker.Make(*current, entry.name, listedFolderProperty(entry.name, 2), true,
                                          pugi::xml_node(), entry.name);
            made.IncProgress = 1;
        }
        for (const auto& child : current->Children)
            if (TEdlFolder* sub = asFolder(child.get()))
                pending.push_back(sub);
    }
    return found;
}

bool TEtcDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    const bool result = TSearchDataReader::Read(root, folder);
    // Renames the folder on every call, after the base reader has listed its files.
    folder.JPNName = "ルートフォルダ";
    folder.Name = "管理情報";
    std::string indexName;
    // The first root entry matching INDEX_*.XML in listing order becomes the index file; when
    // there is none, XMLName becomes empty.
    for (const auto& entry : root.entries("")) {
        if (!entry.isFolder && wildcardMatch("INDEX_*.XML", entry.name)) {
            indexName = entry.name;
            break;
        }
    }
    folder.Property.XMLName = indexName;
    folder.Property.ViewType = vtFiles;
    folder.Property.Columns = {kStateColumn, kFileNameColumn};
    return result;
}

// ---- XML readers ------------------------------------------------------------------------------

bool TXMLDataReader::Read(const PathResolver&, TEdlFolder& folder) {
    // Derived readers call this after a successful load, so later calls add file paths without
    // building the records again.
    folder.IsRead = true;
    return true;
}

XmlFile* TXMLDataReader::LoadManagementFile(const PathResolver& root, const TEdlFolder& folder) {
    // An empty XMLName means the folder has no management file; the name is relative to the
    // folder's own path.
    if (folder.Property.XMLName.empty())
        return nullptr;
    return LoadFile(root, folder.GetPath() + folder.Property.XMLName);
}

bool TIndexDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    // The document element becomes the folder's node; the result is false in every case, and
    // IsRead is not set.
    if (XmlFile* file = LoadManagementFile(root, folder))
        folder.Node = file->documentElement();
    return false;
}

bool TDocumentDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    // True only when the management file was loaded and read on this call.
    bool read = false;
    if (!folder.IsRead) {
        if (XmlFile* file = LoadManagementFile(root, folder)) {
            ReadRecords(file->documentElement(), folder);
            folder.Visible = true;
            read = TXMLDataReader::Read(root, folder);
        }
    }
    // Runs on every call, even for a folder read earlier, so files on a later medium get their
    // paths.
    SetFileNamesOf(root, folder);
    return read;
}

void TDocumentDataReader::ReadRecords(pugi::xml_node element, TEdlFolder& folder) {
    const TEntryKeyInfo& docKey = folder.Property.DocKeyInfo;
    // Only elements named by the folder's DocKeyInfo.Key become documents. MakeDocument and
    // AfterDocument are virtual, so derived readers can choose each document's folder or add files
    // to it.
    walkUnhandledElements(element, [&](pugi::xml_node record) {
        if (docKey.Key != record.name())
            return false;
        TEdlDocument& document = MakeDocument(folder, recordName(record, docKey.NameKey), record);
        TXMLFileMaker::Make(record, document, folder.Property.FileKeyInfos);
        AfterDocument(document);
        return true;
    });
}

TEdlDocument& TDocumentDataReader::MakeDocument(TEdlFolder& folder, const std::string& name,
                                                pugi::xml_node record) {
    return TDocumentMaker::Make(folder, name, record);
}

void TDrawingDataReader::ReadRecords(pugi::xml_node element, TEdlFolder& folder) {
    // Sub-folders are made before the records so that MakeDocument can find a record's folder by
    // name.
    TXMLFolderMaker().Make(element, folder, folder.Property.FolderKeyInfos, false, folder.Property);
    TDocumentDataReader::ReadRecords(element, folder);
}

TEdlDocument& TDrawingDataReader::MakeDocument(TEdlFolder& folder, const std::string& name,
                                               pugi::xml_node record) {
    TEdlFolder* target = &folder;
    // The last key that names the record's folder: a folder declared under one spelling of the
    // sub-folder name (files of different generations spell it differently) holds its records.
    const TEntryKeyInfoList& keys = folder.Property.FolderKeyInfos;
    const pugi::xml_node holder = FolderNameHolder(record);
    // The keys are tried from last to first, and the first one that gives a non-empty name
    // decides. Example: with keys [A, B], an empty B and an A of "X" file the record under
    // FindFolder("X"), or under the folder itself when there is no such folder; earlier keys are
    // not tried.
    for (size_t i = keys.Count(); i-- > 0;) {
        const std::string folderName = ChildText(holder, keys[i].NameKey);
        if (folderName.empty())
            continue;
        if (TEdlFolder* found = folder.FindFolder(folderName))
            target = found;
        break;
    }
    return TDocumentMaker::Make(*target, name, record);
}

void TOthrsDataReader::ReadRecords(pugi::xml_node element, TEdlFolder& folder) {
    // The first element child of the document, which may be an ancestor of element; folders and
    // photographs are taken from it.
    pugi::xml_node documentElement = element.root().first_child();
    while (documentElement && documentElement.type() != pugi::node_element)
        documentElement = documentElement.next_sibling();
    TXMLFolderMaker().Make(documentElement, folder, folder.Property.FolderKeyInfos, false, folder.Property);
    folder.Property.ViewType = vtFolderInfo;
    // Records sit one level below element, so each element child is walked as a record list of its
    // own.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            TDocumentDataReader::ReadRecords(child, folder);
    if (MakeFolderPhotographs(documentElement, folder)) {
        // The folder lists its photographs; its sub-folders stay in the tree.
        folder.Property.ViewType = vtFiles;
        folder.Property.Columns = {kStateColumn, kFileNameColumn};
    }
}

bool TOthrsDataReader::MakeFolderPhotographs(pugi::xml_node documentElement, TEdlFolder& folder) {
    // The ledger file names the photographs of the site before and after the works, which lie in the
    // folder itself. Where the file places the two elements is looked up, not assumed.
    static constexpr std::pair<const char*, const char*> photographs[] = {
        {"着手前写真ファイル名", "着手前写真"},
        {"完成写真ファイル名", "完成写真"},
    };
    // Names already present, either directly or in binders, are skipped, so a second read does not
    // add the photographs again.
    const std::unordered_set<std::string> present = childNames(folder, false);
    bool made = false;
    for (const auto& [element, jpnName] : photographs) {
        // find_node searches all descendants depth first and returns the first match.
        const pugi::xml_node node = documentElement.find_node([&](pugi::xml_node n) {
            return n.type() == pugi::node_element && std::strcmp(n.name(), element) == 0;
        });
        const std::string name = node ? NodeText(node) : std::string();
        if (name.empty() || present.count(name))
            continue;
        // Listed by what it shows, with the file name beside it.
        TFileMaker::Make(folder, name, false, true, node, std::string(jpnName) + "（" + name + "）");
        made = true;
    }
    return made;
}

bool TOthrsDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    const bool read = TDocumentDataReader::Read(root, folder);
    // Free folders for the disc folders below each sub-folder, at any depth, without recursion.
    static const TFolderMaker maker;
    // Only the sub-folders present after the document read are the starting points.
    std::vector<TEdlFolder*> pending;
    for (const auto& child : folder.Children)
        if (TEdlFolder* sub = asFolder(child.get()))
            pending.push_back(sub);
    // Only newly made folders are pushed, so existing deeper folders are not walked again, while
    // new disc folders are followed to any depth.
    while (!pending.empty()) {
        TEdlFolder* current = pending.back();
        pending.pop_back();
        std::unordered_set<std::string> present = childNames(*current, true);
        const std::string currentPath = current->GetPath();
        for (const auto& entry : root.entries(currentPath)) {
            if (!isDiscFolder(root, currentPath, entry) || !present.insert(entry.name).second)
                continue;
            TEdlFolder& made = maker.Make(*current, entry.name, listedFolderProperty(entry.name, 2), true,
                                          pugi::xml_node(), "任意フォルダ");
            pending.push_back(&made);
        }
    }
    return read;
}

// ---- boring and core photographs --------------------------------------------------------------

bool TBoringDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    auto* boring = dynamic_cast<TBoringFolder*>(&folder);
    // Any folder that is not a boring folder is not read at all.
    if (!boring)
        return false;
    bool read = false;
    const TEdlFolder* parent = asFolder(folder.Parent);
    if (!folder.IsRead && parent && !folder.Property.XMLName.empty()) {
        // The boring file lies in the parent folder, not in the boring folder itself.
        if (XmlFile* file = LoadFile(root, parent->GetPath() + folder.Property.XMLName)) {
            // Only the hole folders added by this call are processed below.
            const size_t before = folder.Children.Count();
            TXMLFolderMaker().Make(file->documentElement(), folder, folder.Property.FolderKeyInfos, true,
                                   folder.Property);
            folder.Property.ViewType = vtFolderInfo;
            const TFolderProperty* corePic = boring->SubProperties.FindByName(kCorePicProperty);
            static const TJPNFolderMaker jpnMaker;
            for (size_t i = before; i < folder.Children.Count(); ++i) {
                TEdlFolder* hole = asFolder(folder.Children[i]);
                if (!hole)
                    continue;
                // Example: a hole named "007" becomes "7", the same form the core-photo reader
                // makes of a record's serial number, so the two can meet.
                hole->Name = withoutLeadingZeros(hole->Name);
                TXMLFileMaker::Make(hole->Node, *hole, folder.Property.FileKeyInfos);
                if (corePic)
                    jpnMaker.Make(*hole, kCorePicFolder, *corePic, true, pugi::xml_node(), kCorePicFolder);
            }
            // This must run before TXMLDataReader::Read sets IsRead, because the core-photo reader
            // returns at once for a folder that is already read.
            if (folder.FindFolder(kCorePicFolder))
                TCorePicDataReader(Container()).Read(root, folder);
            read = TXMLDataReader::Read(root, folder);
        }
    }
    SetFileNamesOf(root, folder);
    // Core photographs on a later medium get their paths too.
    TCorePicDataReader::SetCorePicFileNames(root, folder);
    return read;
}

bool TCorePicDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    auto* boring = dynamic_cast<TBoringFolder*>(&folder);
    const TEdlFolder* parent = asFolder(folder.Parent);
    // Reads only a boring folder that has a parent and is not yet read.
    if (!boring || !parent || folder.IsRead)
        return false;
    const TFolderProperty* corePic = boring->SubProperties.FindByName(kCorePicProperty);
    if (!corePic)
        return false;
    // The core-photo file lies in a PIC sub-folder of the parent folder; an empty XMLName means
    // there is no file.
    XmlFile* file =
        corePic->XMLName.empty() ? nullptr : LoadFile(root, parent->GetPath() + "PIC\\" + corePic->XMLName);
    if (file) {
        static const TJPNFolderMaker jpnMaker;
        TEdlFolder* others = childFolder(folder, kOtherCorePicFolder);
        std::vector<TEdlFolder*> filled;
        const TEntryKeyInfo& docKey = corePic->DocKeyInfo;
        for (pugi::xml_node record = file->documentElement().first_child(); record;
             record = record.next_sibling()) {
            if (record.type() != pugi::node_element || docKey.Key != record.name())
                continue;
            const std::string name = ChildText(record, docKey.NameKey);
            // Example: a serial of "003" becomes "3" and finds the hole renamed from "003" by the
            // boring reader.
            const std::string serial = withoutLeadingZeros(ChildText(record, "ボーリング連番"));
            TEdlFolder* target = nullptr;
            if (TEdlFolder* hole = childFolder(folder, serial))
                target = childFolder(*hole, kCorePicFolder);
            // A record with no matching hole, or whose hole has no core-photo folder, goes into
            // the other core photos folder, which is made only once, when first needed.
            if (!target) {
                if (!others)
                    others = &jpnMaker.Make(folder, kOtherCorePicFolder, *corePic, true, pugi::xml_node(),
                                            kOtherCorePicFolder);
                target = others;
            }
            TDocumentMaker::Make(*target, name, record);
        }
        // The files of every core-photo document, from the folder's own keys.
        for (const auto& child : folder.Children) {
            TEdlFolder* hole = asFolder(child.get());
            if (!hole)
                continue;
            TEdlFolder* target =
                hole->Name == kOtherCorePicFolder ? hole : childFolder(*hole, kCorePicFolder);
            if (!target)
                continue;
            for (const auto& entry : target->Children)
                if (TEdlDocument* document = asDocument(entry.get()); document && document->Children.empty())
                    TXMLFileMaker::Make(document->Node, *document, target->Property.FileKeyInfos);
        }
    }
    // Set even when the file is missing, so later calls do not look for it again.
    folder.IsRead = true;
    SetCorePicFileNames(root, folder);
    return true;
}

void TCorePicDataReader::SetCorePicFileNames(const PathResolver& root, TEdlFolder& boringFolder) {
    // Each hole's core-photo folder gets its file paths; the other core photos folder is itself a
    // direct child, so it takes its own paths.
    for (const auto& child : boringFolder.Children) {
        TEdlFolder* hole = asFolder(child.get());
        if (!hole)
            continue;
        TEdlFolder* target = childFolder(*hole, kCorePicFolder);
        if (!target && hole->Name == kOtherCorePicFolder)
            target = hole;
        if (target)
            SetFileNamesOf(root, *target);
    }
}

// ---- soil tests -------------------------------------------------------------------------------

namespace {

constexpr const char* kExistingHoles = "既設孔の調査";
constexpr const char* kThisHole = "当該ボーリング孔の調査";
constexpr const char* kOtherSites = "上記以外";

const char* categoryOf(const std::string& folderName) {
    // Names not starting with "BRG" are other sites; among BRG names, one ending in 'A' is an
    // existing hole. Example: "BRG01A" is an existing hole and "BRG01" is this hole.
    if (folderName.rfind("BRG", 0) != 0)
        return kOtherSites;
    return !folderName.empty() && folderName.back() == 'A' ? kExistingHoles : kThisHole;
}

// The site's folder on disc below the test folder: its "フォルダ名" followed by '\', or empty.
std::string siteFolderOf(const TCustomEntity& site) {
    // The trailing backslash matches the other paths built here with "\\"; an empty name leaves
    // the site in the test folder itself.
    std::string name = ChildText(site.Node, "フォルダ名");
    if (!name.empty())
        name += '\\';
    return name;
}

template <class Visit> void forEachTestSite(TEdlFolder& testFolder, Visit visit) {
    // The categories are visited in a fixed order, and a missing category folder is skipped; only
    // direct folder children count as sites.
    for (const char* category : {kExistingHoles, kThisHole, kOtherSites}) {
        TEdlFolder* categoryFolder = testFolder.FindFolder(category);
        if (!categoryFolder)
            continue;
        for (const auto& child : categoryFolder->Children)
            if (TEdlFolder* site = asFolder(child.get()))
                visit(*site);
    }
}

} // namespace

bool TTestDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    bool read = false;
    if (!folder.IsRead) {
        if (XmlFile* file = LoadManagementFile(root, folder)) {
            // Sites are first built in a throwaway tree and then made again under their category
            // folder; the copies keep each site's node, which lies in the loaded file held by the
            // container.
            TConstructionFolder scratch;
            TXMLTestFolderMaker().Make(file->documentElement(), scratch, folder.Property.FolderKeyInfos, true,
                                       folder.Property);
            static const TJPNFolderMaker jpnMaker;
            for (const auto& child : scratch.Children) {
                const TEdlFolder* site = asFolder(child.get());
                if (!site)
                    continue;
                TEdlFolder* category = folder.FindFolder(categoryOf(ChildText(site->Node, "フォルダ名")));
                // A site whose category folder does not exist is dropped.
                if (category)
                    jpnMaker.Make(*category, site->Name, site->Property, true, site->Node, site->JPNName);
            }
            forEachTestSite(folder, [](TEdlFolder& site) {
                // Files are made only for sites that have none yet.
                if (site.Children.empty())
                    TXMLFileMaker::Make(site.Node, site, site.Property.FileKeyInfos);
            });
            read = TXMLDataReader::Read(root, folder);
        }
    }
    // These steps run on every call, so a later medium adds its list, files and picture folders.
    ReadListFile(root, folder);
    AddListFiles(root, folder);
    SetFileNamesOf(root, folder);
    SetViewType(folder);
    makeTestPictureFolders(root, folder);
    return read;
}

void TTestDataReader::ReadListFile(const PathResolver& root, TEdlFolder& folder) {
    // The list file's element replaces the folder's node whenever the file exists.
    if (XmlFile* file = LoadFile(root, folder.GetPath() + "STLIST.XML"))
        folder.Node = file->documentElement();
}

void TTestDataReader::AddListFiles(const PathResolver& root, TEdlFolder& folder) {
    const std::string name = "STLIST.PDF";
    // Adds STLIST.PDF only once, and only when it is on the disc.
    if (root.fileExists(folder.GetPath() + name) && folder.IndexOfFile(name) < 0)
        TFileMaker::Make(folder, name, false, true, pugi::xml_node(), std::string());
}

void TTestDataReader::makeTestPictureFolders(const PathResolver& root, TEdlFolder& folder) {
    static const TJPNFolderMaker jpnMaker;
    const std::string testPath = folder.GetPath();
    forEachTestSite(folder, [&](TEdlFolder& site) {
        const std::string sitePath = testPath + siteFolderOf(site);
        for (const auto& entry : root.entries(sitePath)) {
            // Each disc sub-folder of a site becomes a picture folder, except TESTPIC in any case.
            if (!isDiscFolder(root, sitePath, entry) || toUpperAscii(entry.name) == "TESTPIC")
                continue;
            TEdlFolder* pictures = childFolder(site, entry.name);
            // A picture folder is made only once; its files are listed on every call and added by
            // name.
            if (!pictures) {
                TFolderProperty property = listedFolderProperty(entry.name, 0);
                property.Name.clear();
                pictures = &jpnMaker.Make(site, entry.name, property, true, pugi::xml_node(), entry.name);
            }
            addListedFiles(root, sitePath + entry.name + "\\", *pictures);
        }
    });
}

namespace {

std::string namePart(const std::string& path) {
    // Cuts after the last separator of either kind: "SUB\\R1.XML" gives "R1.XML".
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

constexpr const char* kTestInfo = "試験情報";
constexpr const char* kResultListData = "土質試験結果一覧表データファイル名";
constexpr const char* kResultListFile = "電子土質試験結果一覧表ファイル名";

} // namespace

void TTestDataReader_H20::ReadListFile(const PathResolver& root, TEdlFolder& folder) {
    XmlFile* list = LoadFile(root, folder.GetPath() + "GRNDTST.XML");
    if (!list)
        return;
    folder.Node = list->documentElement();
    // Every result data file named by any test info element becomes a document named by the last
    // part of its path; the file is loaded relative to the folder, and a name already present is
    // skipped.
    for (pugi::xml_node info = folder.Node.child(kTestInfo); info; info = info.next_sibling(kTestInfo)) {
        for (pugi::xml_node data = info.child(kResultListData); data;
             data = data.next_sibling(kResultListData)) {
            const std::string text = NodeText(data);
            if (text.empty() || folder.IndexOfDocument(namePart(text)) >= 0)
                continue;
            if (XmlFile* result = LoadFile(root, folder.GetPath() + text))
                TDocumentMaker::Make(folder, namePart(text), result->documentElement());
        }
    }
}

void TTestDataReader_H20::AddListFiles(const PathResolver& root, TEdlFolder& folder) {
    for (const auto& child : folder.Children) {
        TEdlDocument* document = asDocument(child.get());
        if (!document)
            continue;
        std::string listFile;
        // Stops at the first test info element whose result data name equals the document's name;
        // its list file name is then used.
        for (pugi::xml_node info = folder.Node.child(kTestInfo); info && listFile.empty();
             info = info.next_sibling(kTestInfo))
            for (pugi::xml_node data = info.child(kResultListData); data;
                 data = data.next_sibling(kResultListData))
                if (NodeText(data) == document->Name) {
                    listFile = ChildText(info, kResultListFile);
                    break;
                }
        const std::string treePath = folder.GetPath() + listFile;
        // Skipped when there is no list file name, when the file is not on the disc, or when the
        // document already holds it.
        if (listFile.empty() || !root.fileExists(treePath) || childNames(*document, false).count(listFile))
            continue;
        // The file carries its own copy of the result list's element.
        auto copy = std::make_unique<XmlFile>();
        // The copy lives in its own XmlFile that the container owns, so the file entity's node
        // stays usable after this loop.
        copy->doc().append_copy(document->Node);
        const pugi::xml_node node = Container().Add(std::move(copy)).doc().document_element();
        TEdlFile& file = TFileMaker::Make(*document, listFile, false, true, node, std::string());
        if (auto path = root.resolve(treePath))
            file.DeliveredFile->Path = path->string();
    }
}

// ---- electronic drawings and K-books ----------------------------------------------------------

bool TEzDrawingDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    const bool read = TDocumentDataReader::Read(root, folder);
    // Made after the documents have been read.
    TLayerListMaker::Make(root, folder);
    return read;
}

TEdlDocument& TEzDrawingDataReader::MakeDocument(TEdlFolder& folder, const std::string& name,
                                                 pugi::xml_node record) {
    TEdlDocument& document = TDocumentDataReader::MakeDocument(folder, name, record);
    // A missing element counts as "1", so only an explicit "0" marks a document as delivered on
    // paper.
    document.PaperDelivered = ChildText(record, "電子成果物の有無", "1") == "0";
    return document;
}

void TEzDrawingDataReader::AfterDocument(TEdlDocument& document) {
    // A document delivered on paper that has no files gets one file entity with an empty name.
    if (document.PaperDelivered && document.Children.empty())
        TFileMaker::Make(document, std::string(), true, false, pugi::xml_node(), std::string());
}

bool TKBookDataReader::Read(const PathResolver& root, TEdlFolder& folder) {
    const bool read = TDocumentDataReader::Read(root, folder);
    // Visibility is passed up one level only, to the direct parent.
    if (folder.Visible && folder.Parent)
        folder.Parent->Visible = true;
    return read;
}

// ---- factory ----------------------------------------------------------------------------------

std::unique_ptr<TCustomDataReader> CreateDataReader(std::uint8_t readerType, TXMLContainer& container) {
    // The high bit is ignored: 0x81 gives 1, the index reader. Zero and any value above 11 fall
    // back to the fallback reader.
    switch (readerType & 0x7F) {
    case 1:
        return std::make_unique<TIndexDataReader>(container);
    case 2:
        return std::make_unique<TSearchDataReader>(container);
    case 3:
        return std::make_unique<TDocumentDataReader>(container);
    case 4:
        return std::make_unique<TDrawingDataReader>(container);
    case 5:
        return std::make_unique<TOthrsDataReader>(container);
    case 6:
        return std::make_unique<TBoringDataReader>(container);
    case 7:
        return std::make_unique<TTestDataReader>(container);
    case 8:
        return std::make_unique<TEzDrawingDataReader>(container);
    case 9:
        return std::make_unique<TTestDataReader_H20>(container);
    case 10:
        return std::make_unique<TKBookDataReader>(container);
    case 11:
        return std::make_unique<TFreeFolderDataReader>(container);
    default:
        return std::make_unique<TEtcDataReader>(container);
    }
}

} // namespace veritan
