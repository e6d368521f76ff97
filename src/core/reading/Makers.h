#pragma once
// The makers through which the readers create entities: plain folder, file and document makers; XML
// folder and file makers that turn management-file records into folders and files according to a
// folder property's key lists; and the layer-list maker of electronic-drawing folders. Every maker
// appends what it creates to the given parent's children and sets Parent.

#include "model/EntityTree.h"

#include <pugixml.hpp>
#include <string>

namespace veritan {

class PathResolver;

class TFolderMaker {
public:
    virtual ~TFolderMaker() = default;
    // The class of the folders it makes.
    virtual TEntityClass EntityClass() const { return &createEntity<TEdlFolder>; }
    // A new folder with Name, JPNName, Parent, Node and Visible set and a copy of property.
    TEdlFolder& Make(TCustomEntityNode& parent, const std::string& name, const TFolderProperty& property,
                     bool visible, pugi::xml_node node, const std::string& jpnName) const;
};

class TJPNFolderMaker : public TFolderMaker {
public:
    TEntityClass EntityClass() const override { return &createEntity<TEdlJPNFolder>; }
};

class TFileMaker {
public:
    static TEdlFile& Make(TCustomEntityNode& parent, const std::string& name, bool paperDelivered,
                          bool visible, pugi::xml_node node, const std::string& jpnName);
};

class TDocumentMaker {
public:
    static TEdlDocument& Make(TCustomEntityNode& parent, const std::string& name, pugi::xml_node node);
};

// Folders from records: for every key of the list, in list order, each element named by the key's
// Key (at any depth) declares a folder named by its name-key child, unless a folder of that name
// already exists below the folder; such an element (or one without a name) is searched further
// instead. New folders get ReaderType 0: the reader of the declaring folder reads their contents.
class TXMLFolderMaker {
public:
    virtual ~TXMLFolderMaker() = default;
    void Make(pugi::xml_node element, TEdlFolder& folder, const TEntryKeyInfoList& keys, bool keepNodes,
              const TFolderProperty& property) const;

protected:
    virtual const TFolderMaker& FolderMaker() const;
    virtual const std::string& NameKey(const TEntryKeyInfo& key) const { return key.NameKey; }
    // The walk for one key; a declaration without a name yields none here.
    virtual void MakeForKey(pugi::xml_node element, TEdlFolder& folder, const TEntryKeyInfo& key,
                            bool keepNodes, const TFolderProperty& property) const;
    // The name of a declaration (empty: none); the test-site maker generates one.
    virtual std::string DeclaredName(pugi::xml_node record, const TEdlFolder& folder,
                                     const TEntryKeyInfo& key) const;
};

class TXMLJPNFolderMaker : public TXMLFolderMaker {
protected:
    const TFolderMaker& FolderMaker() const override;
    const std::string& NameKey(const TEntryKeyInfo& key) const override { return key.JPNNameKey; }
};

// Test sites without a name are named "(地点名なし n)" with the smallest free n from 1 upward.
class TXMLTestFolderMaker : public TXMLJPNFolderMaker {
protected:
    std::string DeclaredName(pugi::xml_node record, const TEdlFolder& folder,
                             const TEntryKeyInfo& key) const override;
};

// Files from records: for every key of the list, in list order, each element named by the key's Key
// (at any depth) is a file-information element. The file name lies beside it (a child of its parent
// named NameKey), or, when that is empty, in one or several NameKey children inside it.
class TXMLFileMaker {
public:
    static void Make(pugi::xml_node element, TCustomEntityNode& owner, const TEntryKeyInfoList& keys);
};

// The layer lists of an electronic-drawing folder, made from the files "LAYERL_S.*" in the folder and
// "ORG\LAYERL_O.*" below it. Files already present below the folder are not added again.
class TLayerListMaker {
public:
    static void Make(const PathResolver& root, TEdlFolder& folder);
};

} // namespace veritan
