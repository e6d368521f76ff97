#pragma once
// The entity tree a deliverable becomes: the construction folder at the root, folders, documents and
// binders inside folders, files inside documents, binders and folders. Entities carry no file-format
// knowledge; readers decide what the fields mean for each folder kind.

#include "model/ChangeEvents.h"
#include "standards/FolderProperty.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veritan {

// Inspection states stored on every entity; the image index of a state icon is the value.
enum TInspectState : std::uint8_t {
    isNotInspected = 0, // "－"
    isInspected = 1,    // "検査済"
    isFinding = 2,      // "指摘あり"
};

class TCustomEntity;
class TEdlFolder;
class TEdlDocument;
class TEdlFile;

// Owning list of entities. Clearing it or deleting an index frees the entity; Remove by reference hands
// the entity back without freeing it (used to move entities between parents).
class TEntityList {
public:
    TEntityList() = default;
    TEntityList(const TEntityList&) = delete;
    TEntityList& operator=(const TEntityList&) = delete;

    std::size_t Count() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    TCustomEntity* Items(std::size_t i) const { return m_items.at(i).get(); }
    TCustomEntity* operator[](std::size_t i) const { return m_items[i].get(); }

    // Takes ownership; returns the new index.
    std::size_t Add(std::unique_ptr<TCustomEntity> entity);
    // Takes ownership and places the entity at index (clamped to the end).
    void Insert(std::size_t index, std::unique_ptr<TCustomEntity> entity);
    // Frees the entity at index.
    void Delete(std::size_t index);
    // Frees every entity (and so their own children).
    void Clear();
    // Position by identity, or -1.
    int IndexOf(const TCustomEntity* entity) const;
    // Takes the entity out without freeing it; null when it is not in the list.
    std::unique_ptr<TCustomEntity> Remove(const TCustomEntity* entity);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TCustomEntity>> m_items;
};

// Told when an entity is freed, so that a holder of plain references to entities can forget it: applying
// a binder file again frees the binders of the last application. Listeners are process-wide; the call
// comes from the entity's destructor, when only its TCustomEntity part is left.
class TEntityFreedListener {
public:
    virtual ~TEntityFreedListener() = default;
    virtual void EntityFreed(TCustomEntity* entity) = 0;
};
void AddEntityFreedListener(TEntityFreedListener* listener);
void RemoveEntityFreedListener(TEntityFreedListener* listener);

// While one lives on a thread, entities freed on that thread are not told to the listeners: they belong
// to a tree that a read on that thread is building and that no holder has seen yet. The listeners (the
// windows) are then neither called on a thread of the read's nor raced for.
class TPrivateTreeScope {
public:
    TPrivateTreeScope();
    ~TPrivateTreeScope();
    TPrivateTreeScope(const TPrivateTreeScope&) = delete;
    TPrivateTreeScope& operator=(const TPrivateTreeScope&) = delete;

private:
    bool m_outer;
};

// Any item of the tree.
class TCustomEntity : public TModelObject {
public:
    TCustomEntity() = default;
    ~TCustomEntity() override;
    TCustomEntity(const TCustomEntity&) = delete;
    TCustomEntity& operator=(const TCustomEntity&) = delete;

    pugi::xml_node Node; // the management-information element read from (may be empty)
    TModelChangeEventHandlerList ChangeHandlers; // told about state and comment changes; owns no handler
    std::string Name;                            // folder name, document key, file name or binder name
    std::string JPNName;                         // Japanese display name
    TCustomEntity* Parent = nullptr;             // owner of the children list holding this entity
    bool Visible = true;                         // shown in the tree and lists
    bool PaperDelivered = false;                 // delivered on paper: nothing electronic to open

    std::uint8_t InspectState() const { return m_inspectState; }
    const std::string& Comment() const { return m_comment; }

    // Stores the state, then notifies every handler (even when the value did not change).
    void SetInspectState(std::uint8_t state);
    // Stores the comment, then notifies every handler.
    void SetComment(const std::string& comment);
    // Adds the handler unless it is already present.
    void AddChangeHandler(TModelChangeEventHandler* handler);
    // Removes the handler when present.
    void RemoveChangeHandler(TModelChangeEventHandler* handler);

    // Kind tests without dynamic_cast: the readers ask them for every child of folders that hold
    // tens of thousands of photographs.
    virtual TEdlFolder* folderCast() { return nullptr; }
    virtual const TEdlFolder* folderCast() const { return nullptr; }
    virtual TEdlDocument* documentCast() { return nullptr; }
    virtual const TEdlDocument* documentCast() const { return nullptr; }
    virtual TEdlFile* fileCast() { return nullptr; }
    virtual const TEdlFile* fileCast() const { return nullptr; }

private:
    std::uint8_t m_inspectState = isNotInspected;
    std::string m_comment;
};

// Readers create entities from class references; here a class reference is a factory.
using TEntityClass = std::unique_ptr<TCustomEntity> (*)();
template <class T> std::unique_ptr<TCustomEntity> createEntity() {
    return std::make_unique<T>();
}

// An item that has children, in the order readers added them.
class TCustomEntityNode : public TCustomEntity {
public:
    TEntityList Children;

    // Appends child and makes this node its Parent; returns the index.
    std::size_t AddChild(std::unique_ptr<TCustomEntity> child);
};

// A folder of the deliverable.
class TEdlFolder : public TCustomEntityNode {
public:
    TFolderProperty Property;     // this folder's own copy of its folder property
    std::string ParentPath;       // path fragment between the parent's path and this folder's name
    bool IsRead = false;          // the management file was read; later media skip it
    std::uint8_t IncProgress = 0; // 1: reading this folder is one step of the progress bar

    // JPNName followed by "(" + Name + ")" when Name is not empty.
    virtual std::string GetDisplayName() const;
    // Path relative to the data root with trailing '\': parent's path + ParentPath + Name + '\'.
    virtual std::string GetPath() const;

    TEdlFolder* folderCast() override { return this; }
    const TEdlFolder* folderCast() const override { return this; }

    // First descendant folder (depth first, parent before children; not this folder) named exactly name.
    TEdlFolder* FindFolder(const std::string& name) const;
    // Index among the direct children of the first folder/document/file named exactly name; -1 when absent.
    int IndexOfFolder(const std::string& name) const;
    int IndexOfDocument(const std::string& name) const;
    int IndexOfFile(const std::string& name) const;
    // IncProgress of this folder plus that of every descendant folder.
    int ProgressCount() const;
};

// The root: the construction work itself. Its path is empty.
class TConstructionFolder : public TEdlFolder {
public:
    std::string GetPath() const override;
};

// A folder shown by its Japanese name alone.
class TEdlJPNFolder : public TEdlFolder {
public:
    std::string GetDisplayName() const override;
};

// A boring (drill-hole) folder, with the properties for folders generated below it (found by name,
// e.g. "COREPIC").
class TBoringFolder : public TEdlJPNFolder {
public:
    TFolderProperties SubProperties;
};

// A document: one management-information record with its files.
class TEdlDocument : public TCustomEntityNode {
public:
    virtual bool IsInvalid() const { return false; }
    TEdlDocument* documentCast() override { return this; }
    const TEdlDocument* documentCast() const override { return this; }
};

// The group of layer-list files of a drawing folder.
class TLayerList : public TEdlDocument {};

// Placeholder for a document that a relation refers to but that does not exist. One for the process
// (InvalidDocument()); never put in a children list.
class TInvalidDocument : public TEdlDocument {
public:
    bool IsInvalid() const override { return true; }
};

// A named group of documents and files inside a folder.
class TEdlBinder : public TCustomEntityNode {
public:
    std::string StoreFolderName;            // "格納フォルダ名": a folder name or two joined by "/"
    std::vector<std::string> FileNames;     // "ファイル名"
    std::vector<std::string> SerialNumbers; // "シリアル番号"
};

// A file as it lies on the medium or in the work copy.
class TSubstanceFile {
public:
    TSubstanceFile() = default;
    explicit TSubstanceFile(std::string path) : Path(std::move(path)) {}
    virtual ~TSubstanceFile() = default;

    std::string Path; // full native path; empty until found

    // The path names an existing file (never a folder). Never throws.
    virtual bool Exists() const;
    virtual std::string GetPath() const { return Path; }
    // A new object of the same class for another path.
    virtual std::unique_ptr<TSubstanceFile> NewInstance(const std::string& path) const;
};

// Shell services of the platform (icon lookup). The front end installs the lookup; without it no icon
// is known and the index stays -1.
void SetIconIndexHook(std::function<int(const std::string& path)> hook);

class TShellFile : public TSubstanceFile {
public:
    using TSubstanceFile::TSubstanceFile;
    // The system small-icon index of the file when it exists and a lookup is installed, else -1.
    int GetIconIndex() const;
    std::unique_ptr<TSubstanceFile> NewInstance(const std::string& path) const override;
};

class TCustomDeliveredFile : public TShellFile {
public:
    using TShellFile::TShellFile;

    int MediaNo = -1;   // medium on which the file was first found; -1 until then
    bool Found = false; // the path existed when the last medium was read
    int IconIndex = -1; // small-icon index; -1 until looked up

    virtual std::string GetFileName() const = 0;

    // After a medium was read: an existing file becomes Found, gets its icon (if still -1) and the
    // medium number (if still -1); a missing one only loses Found.
    void RecordFound(int mediaNo);
};

class TDeliveredFile : public TCustomDeliveredFile {
public:
    using TCustomDeliveredFile::TCustomDeliveredFile;
    // The file-name part of Path.
    std::string GetFileName() const override;
    std::unique_ptr<TSubstanceFile> NewInstance(const std::string& path) const override;
};

// One delivered file.
class TEdlFile : public TCustomEntity {
public:
    TEdlFile();
    TEdlFile* fileCast() override { return this; }
    const TEdlFile* fileCast() const override { return this; }
    std::unique_ptr<TDeliveredFile> DeliveredFile; // created with an empty path
};

// Kind tests and casts (null when the entity is of another kind).
inline TEdlFolder* asFolder(TCustomEntity* e) {
    return e ? e->folderCast() : nullptr;
}
inline const TEdlFolder* asFolder(const TCustomEntity* e) {
    return e ? e->folderCast() : nullptr;
}
inline TEdlDocument* asDocument(TCustomEntity* e) {
    return e ? e->documentCast() : nullptr;
}
inline const TEdlDocument* asDocument(const TCustomEntity* e) {
    return e ? e->documentCast() : nullptr;
}
inline TEdlBinder* asBinder(TCustomEntity* e) {
    return dynamic_cast<TEdlBinder*>(e);
}
inline const TEdlBinder* asBinder(const TCustomEntity* e) {
    return dynamic_cast<const TEdlBinder*>(e);
}
inline TEdlFile* asFile(TCustomEntity* e) {
    return e ? e->fileCast() : nullptr;
}
inline const TEdlFile* asFile(const TCustomEntity* e) {
    return e ? e->fileCast() : nullptr;
}
inline TCustomEntityNode* asNode(TCustomEntity* e) {
    return dynamic_cast<TCustomEntityNode*>(e);
}
inline const TCustomEntityNode* asNode(const TCustomEntity* e) {
    return dynamic_cast<const TCustomEntityNode*>(e);
}

// The nearest folder among the entity's ancestors (starting with its Parent); null at the root.
TEdlFolder* FolderOf(const TCustomEntity* entity);
// The nearest ancestor that is a folder or a binder; null at the root.
TCustomEntityNode* ContainerOf(const TCustomEntity* entity);
// Number of documents / files among the direct children.
int DocumentChildCount(const TCustomEntityNode& node);
int FileChildCount(const TCustomEntityNode& node);
// Number of items with a finding that the tree shows for the node. Survey folders (boring, test,
// soil-test views) and binders in them count only themselves; otherwise the direct children count, a
// document by its direct files with a finding. Sub-folders' contents are not counted.
int RemarkCount(const TCustomEntityNode& node);
// Names of the folders from below the construction folder down to FolderOf(entity), joined by '\',
// without a trailing '\'; folders with an empty Name are skipped.
std::string RelativeFolderPath(const TCustomEntity* entity);
// The shared placeholder document, created on first use.
TInvalidDocument& InvalidDocument();

} // namespace veritan
