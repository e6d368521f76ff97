/*
 * Creates entities and appends them to their parents. The plain makers build folders, files and
 * documents. The XML makers walk management-file elements with walkUnhandledElements and turn
 * matching records into folders or files by key list. The layer-list maker scans a drawing
 * folder's directory for layer-list files. Every entity passes to its parent through AddChild, and
 * the returned reference stays valid while the parent holds it.
 */
#include "reading/Makers.h"

#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/Text.h"
#include "base/Xml.h"
#include "reading/XmlWalk.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace veritan {

TEdlFolder& TFolderMaker::Make(TCustomEntityNode& parent, const std::string& name,
                               const TFolderProperty& property, bool visible, pugi::xml_node node,
                               const std::string& jpnName) const {
    // EntityClass chooses the concrete class, so a subclass only overrides it to make a different
    // folder type. The cast assumes that class derives from TEdlFolder.
    std::unique_ptr<TCustomEntity> entity = EntityClass()();
    auto& folder = static_cast<TEdlFolder&>(*entity);
    folder.Name = name;
    folder.JPNName = jpnName;
    folder.Node = node;
    folder.Visible = visible;
    // The property is copied, so the caller's property can be reused for the next folder.
    folder.Property.Assign(property);
    // Ownership moves to the parent last, after every field is set. The reference taken before the
    // move stays valid because the object itself does not move.
    parent.AddChild(std::move(entity));
    return folder;
}

TEdlFile& TFileMaker::Make(TCustomEntityNode& parent, const std::string& name, bool paperDelivered,
                           bool visible, pugi::xml_node node, const std::string& jpnName) {
    auto file = std::make_unique<TEdlFile>();
    TEdlFile& result = *file;
    result.Name = name;
    result.JPNName = jpnName;
    result.PaperDelivered = paperDelivered;
    result.Visible = visible;
    result.Node = node;
    parent.AddChild(std::move(file));
    return result;
}

TEdlDocument& TDocumentMaker::Make(TCustomEntityNode& parent, const std::string& name, pugi::xml_node node) {
    auto document = std::make_unique<TEdlDocument>();
    TEdlDocument& result = *document;
    result.Name = name;
    result.Node = node;
    parent.AddChild(std::move(document));
    return result;
}

// ---- XML folder makers ------------------------------------------------------------------------

const TFolderMaker& TXMLFolderMaker::FolderMaker() const {
    // A function-local static: one shared maker, built on first use.
    static const TFolderMaker maker;
    return maker;
}

const TFolderMaker& TXMLJPNFolderMaker::FolderMaker() const {
    static const TJPNFolderMaker maker;
    return maker;
}

void TXMLFolderMaker::Make(pugi::xml_node element, TEdlFolder& folder, const TEntryKeyInfoList& keys,
                           bool keepNodes, const TFolderProperty& property) const {
    for (const auto& key : keys)
        MakeForKey(element, folder, *key, keepNodes, property);
}

std::string TXMLFolderMaker::DeclaredName(pugi::xml_node record, const TEdlFolder&,
                                          const TEntryKeyInfo& key) const {
    return ChildText(record, NameKey(key));
}

std::string TXMLTestFolderMaker::DeclaredName(pugi::xml_node record, const TEdlFolder& folder,
                                              const TEntryKeyInfo& key) const {
    std::string name = ChildText(record, NameKey(key));
    if (!name.empty())
        return name;
    // Tries n = 1, 2 and onward until no sub-folder has the generated name; e.g. with sites 1 and
    // 2 already present, the new one gets 3.
    for (int n = 1;; ++n) {
        char generated[64];
        std::snprintf(generated, sizeof generated, "(地点名なし %d)", n);
        if (!folder.FindFolder(generated))
            return generated;
    }
}

void TXMLFolderMaker::MakeForKey(pugi::xml_node element, TEdlFolder& folder, const TEntryKeyInfo& key,
                                 bool keepNodes, const TFolderProperty& property) const {
    // A key without an element name matches nothing and is skipped.
    if (key.Key.empty())
        return;
    walkUnhandledElements(element, [&](pugi::xml_node record) {
        // Returning false leaves the element not handled here, so by the class rules it is
        // searched further.
        if (key.Key != record.name())
            return false;
        const std::string name = DeclaredName(record, folder, key);
        // Empty names and names that already exist under the folder make no folder, which keeps a
        // second read from duplicating folders.
        if (name.empty() || folder.FindFolder(name))
            return false;
        std::string jpnName = ChildText(record, key.JPNNameKey);
        // The test-site maker names an unnamed site by its generated name in both places.
        if (jpnName.empty() && ChildText(record, NameKey(key)).empty())
            jpnName = name;
        TEdlFolder& made = FolderMaker().Make(folder, name, property, key.Visible,
                                              keepNodes ? record : pugi::xml_node(), jpnName);
        // Set after the property was copied, so the new folder never gets a reader of its own.
        made.Property.ReaderType = 0;
        return true;
    });
}

// ---- XML file maker ---------------------------------------------------------------------------

void TXMLFileMaker::Make(pugi::xml_node element, TCustomEntityNode& owner, const TEntryKeyInfoList& keys) {
    for (const auto& keyPtr : keys) {
        const TEntryKeyInfo& key = *keyPtr;
        if (key.Key.empty())
            continue;
        walkUnhandledElements(element, [&](pugi::xml_node info) {
            if (key.Key != info.name())
                return false;
            // The display name is looked for first beside the information element, under its
            // parent, then inside it.
            const pugi::xml_node holder = info.parent();
            std::string display = ChildText(holder, key.JPNNameKey);
            if (display.empty())
                display = ChildText(info, key.JPNNameKey);
            const std::string fileName = ChildText(holder, key.NameKey);
            if (!fileName.empty()) {
                // A name beside the element yields exactly one file, and the inner name children
                // are ignored.
                TFileMaker::Make(owner, fileName, false, key.Visible, info, display);
                return true;
            }
            bool any = false;
            for (pugi::xml_node name = info.child(key.NameKey.c_str()); name;
                 name = name.next_sibling(key.NameKey.c_str())) {
                any = true;
                const std::string text = NodeText(name);
                if (!text.empty())
                    TFileMaker::Make(owner, text, false, key.Visible, info, display);
            }
            // Example: inner name children "A.PDF" and an empty one yield one file and true. The
            // element counts as handled whenever at least one name child exists, even if every
            // text is empty.
            return any;
        });
    }
}

// ---- layer lists ------------------------------------------------------------------------------

namespace {

constexpr const char* kLayerListName = "レイヤリスト";

// The file names of every file entity below the node (iterative: trees are walked, not recursed).
bool hasFileNamed(const TCustomEntityNode& node, const std::string& name) {
    std::vector<const TCustomEntityNode*> pending{&node};
    while (!pending.empty()) {
        const TCustomEntityNode* current = pending.back();
        pending.pop_back();
        for (const auto& child : current->Children) {
            if (const TEdlFile* file = asFile(child.get())) {
                // Names compare ignoring ASCII case, and the whole subtree is searched, so a layer
                // file already filed anywhere below the folder is not added twice.
                if (equalsIgnoreCaseAscii(file->Name, name))
                    return true;
            } else if (const TCustomEntityNode* sub = asNode(child.get())) {
                pending.push_back(sub);
            }
        }
    }
    return false;
}

std::vector<std::string> listMatching(const PathResolver& root, const std::string& folderPath,
                                      const char* pattern) {
    std::vector<std::string> names;
    // Folders are skipped, and names keep the order in which the resolver lists them.
    for (const auto& entry : root.entries(folderPath))
        if (!entry.isFolder && wildcardMatch(pattern, entry.name))
            names.push_back(entry.name);
    return names;
}

TEdlFile& addLayerFile(const PathResolver& root, TLayerList& list, const std::string& treePath,
                       const std::string& name, bool visible) {
    TEdlFile& file = TFileMaker::Make(list, name, false, visible, pugi::xml_node(), name);
    // The listing already found the file, so there is no separate existence check; when resolve
    // yields nothing, the file is kept without a path.
    if (auto path = root.resolve(treePath + name))
        file.DeliveredFile->Path = path->string();
    return file;
}

TLayerList& newLayerList(TEdlFolder& folder) {
    auto list = std::make_unique<TLayerList>();
    TLayerList& result = *list;
    result.Name = kLayerListName;
    folder.AddChild(std::move(list));
    return result;
}

} // namespace

void TLayerListMaker::Make(const PathResolver& root, TEdlFolder& folder) {
    const std::string path = folder.GetPath();
    TLayerList* last = nullptr;
    // Each new LAYERL_S file gets a list of its own and is added hidden.
    for (const std::string& name : listMatching(root, path, "LAYERL_S.*")) {
        if (hasFileNamed(folder, name))
            continue;
        last = &newLayerList(folder);
        addLayerFile(root, *last, path, name, false);
    }

    const std::string orgPath = path + "ORG\\";
    const std::vector<std::string> originals = listMatching(root, orgPath, "LAYERL_O.*");
    // Originals go into the last list made above. When none was made, one new list collects them
    // all.
    TLayerList* target = last;
    for (size_t i = 0; i < originals.size(); ++i) {
        if (hasFileNamed(folder, originals[i]))
            continue;
        bool visible = true;
        if (!target) {
            target = &newLayerList(folder);
            // The file is hidden only when the new list is opened by the first original (index 0),
            // and every original added to an existing list is visible. E.g. originals O.1 and O.2
            // with no S list give O.1 hidden and O.2 visible. A list opened at a later index,
            // after earlier originals were skipped, shows its first file.
            visible = i != 0;
        }
        addLayerFile(root, *target, orgPath, originals[i], visible);
    }
}

} // namespace veritan
