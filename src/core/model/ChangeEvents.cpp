/*
 * Change notification for the model. TModelChangeEventHandlerList keeps handler pointers in order
 * and calls them in turn. RegisterOnTree and UnregisterFromTree put one handler on, or take it
 * off, every entity below a folder. TEntityObserver keeps the current file, document, binder,
 * folder and ST item, with one handler list for each kind. Each Select call stores its object and
 * notifies that kind's list, and JumpToEntity chains these calls from container to entity. The
 * observer deletes the handlers its lists hold when it is destroyed.
 */
#include "model/ChangeEvents.h"

#include "model/EntityTree.h"

#include <algorithm>
#include <unordered_set>

namespace veritan {

// ---- TModelChangeEventHandlerList ----------------------------------------------------------------

int TModelChangeEventHandlerList::Add(TModelChangeEventHandler* handler) {
    // Null and duplicates give -1, so a handler is in a list at most once and is called once per
    // round; otherwise the result is its new, last index.
    if (!handler || IndexOf(handler) >= 0)
        return -1;
    m_handlers.push_back(handler);
    return static_cast<int>(m_handlers.size()) - 1;
}

void TModelChangeEventHandlerList::Notify(TModelObject* object) {
    // Work on a snapshot so that handlers added during the round wait for the next one, and check each
    // before the call so that one removed (and perhaps freed) by an earlier handler is never called.
    const std::vector<TModelChangeEventHandler*> round = m_handlers;
    for (TModelChangeEventHandler* handler : round)
        if (IndexOf(handler) >= 0)
            handler->Changed(object);
}

int TModelChangeEventHandlerList::IndexOf(const TModelChangeEventHandler* handler) const {
    auto it = std::find(m_handlers.begin(), m_handlers.end(), handler);
    // The position from the front, which is also the order in which Notify calls the handler.
    return it == m_handlers.end() ? -1 : static_cast<int>(it - m_handlers.begin());
}

bool TModelChangeEventHandlerList::Remove(const TModelChangeEventHandler* handler) {
    // Only the list entry goes; the handler itself is not deleted here.
    auto it = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (it == m_handlers.end())
        return false;
    m_handlers.erase(it);
    return true;
}

void TModelChangeEventHandlerList::FreeHandlers() {
    // The list is emptied before any delete runs, so a destructor that reaches back into this list
    // finds it empty.
    std::vector<TModelChangeEventHandler*> handlers;
    handlers.swap(m_handlers);
    for (TModelChangeEventHandler* handler : handlers)
        delete handler;
}

// ---- tree registration ---------------------------------------------------------------------------

namespace {
// Depth-first, each parent before its children, never node itself; it descends only into children
// that asNode accepts.
template <class Fn> void forEachBelow(TCustomEntityNode& node, Fn&& fn) {
    for (const auto& child : node.Children) {
        fn(*child);
        if (auto* sub = asNode(child.get()))
            forEachBelow(*sub, fn);
    }
}
} // namespace

void RegisterOnTree(TCustomEntityNode& folder, TModelChangeEventHandler* handler) {
    // Only entities already in the tree get the handler; entities added later need another call.
    forEachBelow(folder, [handler](TCustomEntity& e) { e.AddChangeHandler(handler); });
}

void UnregisterFromTree(TCustomEntityNode& folder, TModelChangeEventHandler* handler) {
    forEachBelow(folder, [handler](TCustomEntity& e) { e.RemoveChangeHandler(handler); });
}

// ---- TEntityObserver -----------------------------------------------------------------------------

TEntityObserver::~TEntityObserver() {
    // A handler registered for several kinds is freed once.
    std::unordered_set<TModelChangeEventHandler*> freed;
    // Each list is drained from the front, removing before deleting, so no list still holds a
    // handler once it is freed.
    for (TModelChangeEventHandlerList* list :
         {&m_fileHandlers, &m_documentHandlers, &m_binderHandlers, &m_folderHandlers, &m_stItemHandlers}) {
        while (list->Count() > 0) {
            TModelChangeEventHandler* handler = list->Items(0);
            list->Remove(handler);
            if (freed.insert(handler).second)
                delete handler;
        }
    }
}

void TEntityObserver::Clear() {
    // Only pointers are dropped and m_jumping reset; no handler is notified.
    m_file = nullptr;
    m_document = nullptr;
    m_binder = nullptr;
    m_folder = nullptr;
    m_stItem = nullptr;
    m_jumping = false;
}

void TEntityObserver::SelectFile(TCustomEntity* file) {
    m_file = file;
    m_fileHandlers.Notify(file);
}

void TEntityObserver::SelectDocument(TEdlDocument* document) {
    m_document = document;
    m_documentHandlers.Notify(document);
}

void TEntityObserver::SelectBinder(TEdlBinder* binder) {
    m_binder = binder;
    // A binder selection drops the file, document and folder picked before it; the ST item stays.
    m_file = nullptr;
    m_document = nullptr;
    m_folder = nullptr;
    m_binderHandlers.Notify(binder);
}

void TEntityObserver::SelectFolder(TEdlFolder* folder) {
    m_folder = folder;
    // A folder selection drops the binder instead of the folder.
    m_file = nullptr;
    m_document = nullptr;
    m_binder = nullptr;
    m_folderHandlers.Notify(folder);
}

void TEntityObserver::SelectSTItem(TModelObject* item) {
    m_stItem = item;
    m_stItemHandlers.Notify(item);
}

void TEntityObserver::JumpToEntity(TCustomEntity* entity) {
    // A null entity leaves the selection and m_jumping untouched.
    if (!entity)
        return;
    // Cleared on every way out, so a throwing handler cannot leave the views believing a jump runs.
    struct JumpingScope {
        bool& flag;
        explicit JumpingScope(bool& f) : flag(f) { flag = true; }
        ~JumpingScope() { flag = false; }
    } scope(m_jumping);

    // The container first: its handlers switch to the container's view before the entity is selected
    // in it.
    TCustomEntityNode* container = ContainerOf(entity);
    if (auto* folder = asFolder(container))
        SelectFolder(folder);
    else if (auto* binder = asBinder(container))
        SelectBinder(binder);

    // A hidden file inside a document selects its container, then the document, then the
    // document's first visible file; a hidden entity outside a document gets no SelectFile call.
    auto* document = asDocument(entity->Parent);
    if (document)
        SelectDocument(document);

    if (entity->Visible) {
        SelectFile(entity);
    } else if (document) {
        for (const auto& child : document->Children) {
            // Only file children count, and the first visible one in child order stands in for the
            // hidden entity.
            if (asFile(child.get()) && child->Visible) {
                SelectFile(child.get());
                break;
            }
        }
    }
}

bool TEntityObserver::registeredAnywhere(const TModelChangeEventHandler* handler) const {
    for (const TModelChangeEventHandlerList* list :
         {&m_fileHandlers, &m_documentHandlers, &m_binderHandlers, &m_folderHandlers, &m_stItemHandlers})
        if (list->IndexOf(handler) >= 0)
            return true;
    return false;
}

int TEntityObserver::addOwned(TModelChangeEventHandlerList& list, TModelChangeEventHandler* handler) {
    return list.Add(handler);
}

std::unique_ptr<TModelChangeEventHandler> TEntityObserver::removeOwned(TModelChangeEventHandlerList& list,
                                                                       TModelChangeEventHandler* handler) {
    // Null when the handler was not in this list or is still in another one, since the destructor
    // deletes it through that list.
    if (!list.Remove(handler) || registeredAnywhere(handler))
        return nullptr;
    return std::unique_ptr<TModelChangeEventHandler>(handler);
}

int TEntityObserver::AddFileHandler(TModelChangeEventHandler* handler) {
    return addOwned(m_fileHandlers, handler);
}
int TEntityObserver::AddDocumentHandler(TModelChangeEventHandler* handler) {
    return addOwned(m_documentHandlers, handler);
}
int TEntityObserver::AddBinderHandler(TModelChangeEventHandler* handler) {
    return addOwned(m_binderHandlers, handler);
}
int TEntityObserver::AddFolderHandler(TModelChangeEventHandler* handler) {
    return addOwned(m_folderHandlers, handler);
}
int TEntityObserver::AddSTItemHandler(TModelChangeEventHandler* handler) {
    return addOwned(m_stItemHandlers, handler);
}

int TEntityObserver::AddFileHandler(std::unique_ptr<TModelChangeEventHandler> handler) {
    // release passes ownership to the raw overload, after which the observer deletes the handler
    // as long as a list holds it.
    return AddFileHandler(handler.release());
}
int TEntityObserver::AddDocumentHandler(std::unique_ptr<TModelChangeEventHandler> handler) {
    return AddDocumentHandler(handler.release());
}
int TEntityObserver::AddBinderHandler(std::unique_ptr<TModelChangeEventHandler> handler) {
    return AddBinderHandler(handler.release());
}
int TEntityObserver::AddFolderHandler(std::unique_ptr<TModelChangeEventHandler> handler) {
    return AddFolderHandler(handler.release());
}
int TEntityObserver::AddSTItemHandler(std::unique_ptr<TModelChangeEventHandler> handler) {
    return AddSTItemHandler(handler.release());
}

std::unique_ptr<TModelChangeEventHandler>
TEntityObserver::RemoveBinderHandler(TModelChangeEventHandler* handler) {
    return removeOwned(m_binderHandlers, handler);
}
std::unique_ptr<TModelChangeEventHandler>
TEntityObserver::RemoveFolderHandler(TModelChangeEventHandler* handler) {
    return removeOwned(m_folderHandlers, handler);
}

// ---- process-wide observer -----------------------------------------------------------------------

namespace {
std::unique_ptr<TEntityObserver>& observerInstance() {
    static std::unique_ptr<TEntityObserver> instance;
    return instance;
}
} // namespace

TEntityObserver& EntityObserver() {
    auto& instance = observerInstance();
    // Created on the first call and again after FreeEntityObserver; the reset there runs the
    // destructor, which deletes each registered handler once.
    if (!instance)
        instance = std::make_unique<TEntityObserver>();
    return *instance;
}

void FreeEntityObserver() {
    observerInstance().reset();
}

} // namespace veritan
