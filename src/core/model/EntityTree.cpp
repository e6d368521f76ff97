/*
 * Implements the entity tree: TEntityList owns children through unique_ptr, AddChild sets Parent
 * while appending, and entity kinds are told apart through the virtual casts and asBinder/asNode.
 * Every entity destructor tells the process-wide freed listeners unless a TPrivateTreeScope lives
 * on the freeing thread. The state and comment setters notify the entity's ChangeHandlers. File
 * classes check existence on disk and get icons through a hook the front end installs, and the
 * tree helpers walk Parent chains to find folders and containers, count children and findings, and
 * build folder paths.
 */
#include "model/EntityTree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace veritan {

// ---- TEntityList ---------------------------------------------------------------------------------

std::size_t TEntityList::Add(std::unique_ptr<TCustomEntity> entity) {
    m_items.push_back(std::move(entity));
    return m_items.size() - 1;
}

void TEntityList::Insert(std::size_t index, std::unique_ptr<TCustomEntity> entity) {
    // An index past the end appends.
    index = std::min(index, m_items.size());
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(entity));
}

void TEntityList::Delete(std::size_t index) {
    // An index out of range is ignored.
    if (index < m_items.size())
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

void TEntityList::Clear() {
    // Take the entities out first: a destructor that looks at this list sees it already empty.
    std::vector<std::unique_ptr<TCustomEntity>> items;
    // The swapped-out vector frees the entities when Clear returns.
    items.swap(m_items);
}

int TEntityList::IndexOf(const TCustomEntity* entity) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == entity)
            return static_cast<int>(i);
    return -1;
}

std::unique_ptr<TCustomEntity> TEntityList::Remove(const TCustomEntity* entity) {
    int i = IndexOf(entity);
    if (i < 0)
        return nullptr;
    // The entity is moved out before erase, so erasing the emptied slot frees nothing.
    std::unique_ptr<TCustomEntity> taken = std::move(m_items[static_cast<std::size_t>(i)]);
    m_items.erase(m_items.begin() + i);
    return taken;
}

// ---- TCustomEntity -------------------------------------------------------------------------------

namespace {
// Never freed: entities (the shared placeholder among them) may be freed during the program's exit, after
// an ordinary static would already be gone.
std::vector<TEntityFreedListener*>& freedListeners() {
    static auto* listeners = new std::vector<TEntityFreedListener*>();
    return *listeners;
}
} // namespace

namespace {
// One flag per thread, so a scope on a reading thread leaves the entities freed on other threads
// reported.
thread_local bool t_privateTree = false;
} // namespace

// The outer value is kept so that nested scopes restore it: leaving an inner scope keeps the flag
// set for the outer one.
TPrivateTreeScope::TPrivateTreeScope() : m_outer(t_privateTree) {
    t_privateTree = true;
}

TPrivateTreeScope::~TPrivateTreeScope() {
    t_privateTree = m_outer;
}

void AddEntityFreedListener(TEntityFreedListener* listener) {
    // Null and already listed listeners are ignored, so no listener is listed twice.
    auto& listeners = freedListeners();
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void RemoveEntityFreedListener(TEntityFreedListener* listener) {
    std::erase(freedListeners(), listener);
}

TCustomEntity::~TCustomEntity() {
    if (t_privateTree)
        return;
    const auto& listeners = freedListeners();
    if (listeners.empty())
        return;
    // The round works on a copy, so listeners may add or remove listeners while they are called;
    // the round calls exactly those listed when it began.
    const std::vector<TEntityFreedListener*> round = listeners;
    for (TEntityFreedListener* listener : round)
        listener->EntityFreed(this);
}

void TCustomEntity::SetInspectState(std::uint8_t state) {
    m_inspectState = state;
    ChangeHandlers.Notify(this);
}

void TCustomEntity::SetComment(const std::string& comment) {
    m_comment = comment;
    ChangeHandlers.Notify(this);
}

void TCustomEntity::AddChangeHandler(TModelChangeEventHandler* handler) {
    ChangeHandlers.Add(handler);
}

void TCustomEntity::RemoveChangeHandler(TModelChangeEventHandler* handler) {
    ChangeHandlers.Remove(handler);
}

std::size_t TCustomEntityNode::AddChild(std::unique_ptr<TCustomEntity> child) {
    // The parent is always the owner of the list that holds the entity.
    child->Parent = this;
    return Children.Add(std::move(child));
}

// ---- folders -------------------------------------------------------------------------------------

std::string TEdlFolder::GetDisplayName() const {
    // For JPNName 写真 and Name PHOTO the result is 写真(PHOTO); with an empty Name it is JPNName
    // alone.
    return Name.empty() ? JPNName : JPNName + "(" + Name + ")";
}

std::string TEdlFolder::GetPath() const {
    std::string path;
    // The recursion ends at the construction folder, whose GetPath is empty; a folder without a
    // parent folder gets no ParentPath.
    if (const TEdlFolder* parent = FolderOf(this)) {
        path = parent->GetPath();
        if (!ParentPath.empty()) {
            path += ParentPath;
            // ParentPath gets a closing '\' unless it has one: parent path "PHOTO\", ParentPath
            // "PIC" and Name "X" give "PHOTO\PIC\X\".
            if (path.back() != '\\')
                path += '\\';
        }
    }
    if (!Name.empty())
        path += Name + '\\';
    return path;
}

TEdlFolder* TEdlFolder::FindFolder(const std::string& name) const {
    // Only folders hold folders, so the walk need not enter documents or binders.
    for (const auto& child : Children) {
        if (auto* folder = asFolder(child.get())) {
            // Each folder is compared before its own descendants are searched, and earlier
            // children are searched fully before later ones.
            if (folder->Name == name)
                return folder;
            if (TEdlFolder* found = folder->FindFolder(name))
                return found;
        }
    }
    return nullptr;
}

namespace {
template <class Test> int indexOfChild(const TEntityList& children, const std::string& name, Test isKind) {
    for (std::size_t i = 0; i < children.Count(); ++i) {
        const TCustomEntity* child = children[i];
        if (isKind(child) && child->Name == name)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

int TEdlFolder::IndexOfFolder(const std::string& name) const {
    return indexOfChild(Children, name, [](const TCustomEntity* e) { return asFolder(e) != nullptr; });
}

int TEdlFolder::IndexOfDocument(const std::string& name) const {
    return indexOfChild(Children, name, [](const TCustomEntity* e) { return asDocument(e) != nullptr; });
}

int TEdlFolder::IndexOfFile(const std::string& name) const {
    return indexOfChild(Children, name, [](const TCustomEntity* e) { return asFile(e) != nullptr; });
}

int TEdlFolder::ProgressCount() const {
    int count = IncProgress;
    for (const auto& child : Children)
        if (const auto* folder = asFolder(child.get()))
            count += folder->ProgressCount();
    return count;
}

std::string TConstructionFolder::GetPath() const {
    return {};
}

std::string TEdlJPNFolder::GetDisplayName() const {
    return JPNName;
}

// ---- physical files ------------------------------------------------------------------------------

bool TSubstanceFile::Exists() const {
    // An empty Path counts as missing without asking the file system.
    if (Path.empty())
        return false;
    // The error_code overload turns file-system errors into false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(Path), ec);
}

// Each class overrides this to return its own kind, so an object made for another path keeps the
// file's class.
std::unique_ptr<TSubstanceFile> TSubstanceFile::NewInstance(const std::string& path) const {
    return std::make_unique<TSubstanceFile>(path);
}

namespace {
std::function<int(const std::string&)>& iconIndexHook() {
    static std::function<int(const std::string&)> hook;
    return hook;
}
} // namespace

void SetIconIndexHook(std::function<int(const std::string& path)> hook) {
    iconIndexHook() = std::move(hook);
}

int TShellFile::GetIconIndex() const {
    const auto& hook = iconIndexHook();
    // A missing file never reaches the hook.
    if (!hook || !Exists())
        return -1;
    return hook(Path);
}

std::unique_ptr<TSubstanceFile> TShellFile::NewInstance(const std::string& path) const {
    return std::make_unique<TShellFile>(path);
}

void TCustomDeliveredFile::RecordFound(int mediaNo) {
    // Found is reset for each medium, while IconIndex and MediaNo are set only while still -1: a
    // file found on medium 1, missing on 2 and found on 3 ends Found with MediaNo 1.
    if (!Exists()) {
        Found = false;
        return;
    }
    Found = true;
    if (IconIndex == -1)
        IconIndex = GetIconIndex();
    if (MediaNo == -1)
        MediaNo = mediaNo;
}

std::string TDeliveredFile::GetFileName() const {
    // Paths may carry either separator: native ones and ones built with the tree's '\'.
    std::size_t slash = Path.find_last_of("/\\");
    // "a\b/c.txt" gives "c.txt"; a Path without a separator is returned whole.
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::unique_ptr<TSubstanceFile> TDeliveredFile::NewInstance(const std::string& path) const {
    return std::make_unique<TDeliveredFile>(path);
}

TEdlFile::TEdlFile() : DeliveredFile(std::make_unique<TDeliveredFile>()) {}

// ---- tree helpers --------------------------------------------------------------------------------

TEdlFolder* FolderOf(const TCustomEntity* entity) {
    // The walk starts at the Parent, so a folder is never its own result.
    for (TCustomEntity* e = entity ? entity->Parent : nullptr; e; e = e->Parent)
        if (auto* folder = asFolder(e))
            return folder;
    return nullptr;
}

TCustomEntityNode* ContainerOf(const TCustomEntity* entity) {
    // Folders and binders both derive from TCustomEntityNode, which the static_cast relies on.
    for (TCustomEntity* e = entity ? entity->Parent : nullptr; e; e = e->Parent)
        if (asFolder(e) || asBinder(e))
            return static_cast<TCustomEntityNode*>(e);
    return nullptr;
}

int DocumentChildCount(const TCustomEntityNode& node) {
    return static_cast<int>(std::count_if(node.Children.begin(), node.Children.end(),
                                          [](const auto& e) { return asDocument(e.get()) != nullptr; }));
}

int FileChildCount(const TCustomEntityNode& node) {
    return static_cast<int>(std::count_if(node.Children.begin(), node.Children.end(),
                                          [](const auto& e) { return asFile(e.get()) != nullptr; }));
}

namespace {
// The four view types whose folders, and the binders in them, count only their own finding in
// RemarkCount.
bool isSurveyView(std::uint8_t viewType) {
    return viewType == vtBoring || viewType == vtTest || viewType == vtSTList || viewType == vtST;
}
} // namespace

int RemarkCount(const TCustomEntityNode& node) {
    const bool ownFinding = node.InspectState() == isFinding;
    // In a survey folder only the node's own state counts, giving 0 or 1.
    if (const auto* folder = asFolder(&node); folder && isSurveyView(folder->Property.ViewType))
        return ownFinding ? 1 : 0;
    if (asBinder(&node)) {
        // A binder counts only itself when its nearest folder is a survey folder.
        const TEdlFolder* folder = FolderOf(&node);
        if (folder && isSurveyView(folder->Property.ViewType))
            return ownFinding ? 1 : 0;
    }
    int count = 0;
    for (const auto& child : node.Children) {
        // A document's own state is not counted, only its files with a finding; every other child,
        // sub-folders included, counts by its own state.
        if (const auto* document = asDocument(child.get())) {
            for (const auto& file : document->Children)
                if (asFile(file.get()) && file->InspectState() == isFinding)
                    ++count;
        } else if (child->InspectState() == isFinding) {
            ++count;
        }
    }
    return count;
}

std::string RelativeFolderPath(const TCustomEntity* entity) {
    std::vector<const TEdlFolder*> chain;
    // FolderOf of a folder is its parent folder, so the chain runs upward to the construction
    // folder.
    for (const TEdlFolder* folder = FolderOf(entity); folder; folder = FolderOf(folder))
        chain.push_back(folder);
    // The last one collected is the construction folder, which is not part of the path.
    if (!chain.empty())
        chain.pop_back();
    std::string path;
    // For a file in a document under folders PHOTO and PIC the chain is PIC, PHOTO, root; after
    // dropping the root the result is "PHOTO\PIC".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->Name.empty())
            continue;
        if (!path.empty())
            path += '\\';
        path += (*it)->Name;
    }
    return path;
}

TInvalidDocument& InvalidDocument() {
    // Created on the first call; every caller gets the same object.
    static TInvalidDocument instance;
    return instance;
}

} // namespace veritan
