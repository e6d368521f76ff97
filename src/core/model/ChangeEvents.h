#pragma once
// Change events on entities and the process-wide entity observer (the one owner of the selection).
// Views never poll the model: they register handlers here and are told synchronously.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace veritan {

// Anything a handler can be told about: entities, and the soil-test items of the soil-test list view.
class TModelObject {
public:
    virtual ~TModelObject() = default;
};

class TCustomEntity;
class TCustomEntityNode;
class TEdlFolder;
class TEdlDocument;
class TEdlBinder;

// Receives the changed or selected object. Subclasses hold a reference to their owner (a view).
class TModelChangeEventHandler {
public:
    virtual ~TModelChangeEventHandler() = default;
    virtual void Changed(TModelObject* object) = 0;
};

// A handler that forwards to a function; an empty function is skipped.
class TCallbackChangeEventHandler : public TModelChangeEventHandler {
public:
    explicit TCallbackChangeEventHandler(std::function<void(TModelObject*)> callback)
        : m_callback(std::move(callback)) {}
    void Changed(TModelObject* object) override {
        if (m_callback)
            m_callback(object);
    }

private:
    std::function<void(TModelObject*)> m_callback;
};

// Ordered list of handler references. It does not own its handlers unless FreeHandlers is called.
class TModelChangeEventHandlerList {
public:
    TModelChangeEventHandlerList() = default;
    TModelChangeEventHandlerList(const TModelChangeEventHandlerList&) = delete;
    TModelChangeEventHandlerList& operator=(const TModelChangeEventHandlerList&) = delete;

    // Appends the handler unless it is already listed (or null); returns its index, or -1 when present.
    int Add(TModelChangeEventHandler* handler);
    // Calls Changed(object) of each handler in list order. Handlers added during the round are not
    // called in it; a handler removed during the round is not called after its removal.
    void Notify(TModelObject* object);
    // Position by identity, or -1.
    int IndexOf(const TModelChangeEventHandler* handler) const;
    // Removes the handler when present, without freeing it; returns whether it was present.
    bool Remove(const TModelChangeEventHandler* handler);
    // Frees every handler in the list and empties it.
    void FreeHandlers();

    std::size_t Count() const { return m_handlers.size(); }
    TModelChangeEventHandler* Items(std::size_t i) const { return m_handlers.at(i); }

private:
    std::vector<TModelChangeEventHandler*> m_handlers;
};

// AddChangeHandler on every child of folder and, recursively, on every descendant of each child that has
// children. The folder itself is not included.
void RegisterOnTree(TCustomEntityNode& folder, TModelChangeEventHandler* handler);
// RemoveChangeHandler on the same entities.
void UnregisterFromTree(TCustomEntityNode& folder, TModelChangeEventHandler* handler);

// The current selection of the whole program: file, document, binder, folder and soil-test item, each
// with its own handler list. Handlers registered here are owned by the observer.
class TEntityObserver {
public:
    TEntityObserver() = default;
    ~TEntityObserver();
    TEntityObserver(const TEntityObserver&) = delete;
    TEntityObserver& operator=(const TEntityObserver&) = delete;

    // Forgets all five selections and clears Jumping; notifies nobody.
    void Clear();

    void SelectFile(TCustomEntity* file);
    void SelectDocument(TEdlDocument* document);
    // Also forgets the selected file, document and folder.
    void SelectBinder(TEdlBinder* binder);
    // Also forgets the selected file, document and binder.
    void SelectFolder(TEdlFolder* folder);
    void SelectSTItem(TModelObject* item);

    // Selects an entity found elsewhere (history, search result) together with its container.
    void JumpToEntity(TCustomEntity* entity);

    // Registration: the observer takes ownership of the handler unless it is already registered in that
    // list. Returns the index, or -1 when it was present.
    int AddFileHandler(TModelChangeEventHandler* handler);
    int AddDocumentHandler(TModelChangeEventHandler* handler);
    int AddBinderHandler(TModelChangeEventHandler* handler);
    int AddFolderHandler(TModelChangeEventHandler* handler);
    int AddSTItemHandler(TModelChangeEventHandler* handler);
    int AddFileHandler(std::unique_ptr<TModelChangeEventHandler> handler);
    int AddDocumentHandler(std::unique_ptr<TModelChangeEventHandler> handler);
    int AddBinderHandler(std::unique_ptr<TModelChangeEventHandler> handler);
    int AddFolderHandler(std::unique_ptr<TModelChangeEventHandler> handler);
    int AddSTItemHandler(std::unique_ptr<TModelChangeEventHandler> handler);

    // Takes the handler out of that list. Ownership comes back to the caller once the handler is in none
    // of the observer's lists; while it is still registered for another kind the observer keeps it and
    // the result is null (as it is when the handler was not in the list).
    std::unique_ptr<TModelChangeEventHandler> RemoveBinderHandler(TModelChangeEventHandler* handler);
    std::unique_ptr<TModelChangeEventHandler> RemoveFolderHandler(TModelChangeEventHandler* handler);

    TCustomEntity* SelectedFile() const { return m_file; }
    TEdlDocument* SelectedDocument() const { return m_document; }
    TEdlBinder* SelectedBinder() const { return m_binder; }
    TEdlFolder* SelectedFolder() const { return m_folder; }
    TModelObject* SelectedSTItem() const { return m_stItem; }
    // True while JumpToEntity runs, so views can tell a jump from a user's click.
    bool Jumping() const { return m_jumping; }

private:
    bool registeredAnywhere(const TModelChangeEventHandler* handler) const;
    int addOwned(TModelChangeEventHandlerList& list, TModelChangeEventHandler* handler);
    std::unique_ptr<TModelChangeEventHandler> removeOwned(TModelChangeEventHandlerList& list,
                                                          TModelChangeEventHandler* handler);

    TCustomEntity* m_file = nullptr;
    TEdlDocument* m_document = nullptr;
    TEdlBinder* m_binder = nullptr;
    TEdlFolder* m_folder = nullptr;
    TModelObject* m_stItem = nullptr;
    bool m_jumping = false;
    TModelChangeEventHandlerList m_fileHandlers;
    TModelChangeEventHandlerList m_documentHandlers;
    TModelChangeEventHandlerList m_binderHandlers;
    TModelChangeEventHandlerList m_folderHandlers;
    TModelChangeEventHandlerList m_stItemHandlers;
};

// The process-wide observer, created on first use.
TEntityObserver& EntityObserver();
// Frees the observer (and so every handler registered with it); the next use creates a new one.
void FreeEntityObserver();

} // namespace veritan
