#pragma once
// The inspection history: the carriers whose state is not "－", in the order in which each first received
// a non-zero state. It follows the tree through a change handler on every entity and tells its listeners
// of every change.

#include "model/ChangeEvents.h"
#include "model/EntityTree.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace veritan {

// A list of entity references that owns nothing: emptying it only forgets the references.
class TCustomInspectHistory : public TModelObject {
public:
    TCustomInspectHistory() = default;
    TCustomInspectHistory(const TCustomInspectHistory&) = delete;
    TCustomInspectHistory& operator=(const TCustomInspectHistory&) = delete;

    std::size_t Count() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    TCustomEntity* Items(std::size_t i) const { return m_items.at(i); }
    TCustomEntity* operator[](std::size_t i) const { return m_items[i]; }
    std::size_t Add(TCustomEntity* entity);
    int IndexOf(const TCustomEntity* entity) const;
    // Forgets the entity when present; returns whether it was.
    bool Remove(const TCustomEntity* entity);
    void Clear() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TCustomEntity*> m_items;
};

class TInspectHistory;

// Registered on every entity of the tree; keeps the history in step with the states.
class TInspectStateChangeEventHandler : public TModelChangeEventHandler {
public:
    explicit TInspectStateChangeEventHandler(TInspectHistory& history) : m_history(history) {}
    void Changed(TModelObject* object) override;

private:
    TInspectHistory& m_history;
};

class TInspectHistory : public TCustomInspectHistory, private TEntityFreedListener {
public:
    // Binds the history to the construction folder (not owned) and attaches.
    explicit TInspectHistory(TConstructionFolder& constructionFolder);
    // Detaches.
    ~TInspectHistory() override;

    // Registers the state-change handler on every entity below the construction folder (not the folder
    // itself). Harmless when repeated, so it follows every read of the deliverable.
    void Attach();
    // Removes the handler from the same entities.
    void Detach();

    // State 0: the history itself. Otherwise the reused filtered list, refilled in history order with
    // the entries of that state.
    const TCustomInspectHistory& FilteredList(std::uint8_t state);

    std::uint8_t DisplayFilter() const { return m_displayFilter; }
    // Stores the filter, computes its list and notifies the listeners with that list.
    void SetDisplayFilter(std::uint8_t state);

    // Listeners are told with the entity that changed, or with a list when the display filter was set;
    // they tell the two apart by class. Not owned; no duplicates.
    void AddListener(TModelChangeEventHandler* listener) { m_listeners.Add(listener); }
    void RemoveListener(TModelChangeEventHandler* listener) { m_listeners.Remove(listener); }

    TConstructionFolder& ConstructionFolder() const { return m_constructionFolder; }
    TModelChangeEventHandler& StateChangeHandler() const { return *m_handler; }

private:
    friend class TInspectStateChangeEventHandler;
    void entityChanged(TModelObject* object);
    void EntityFreed(TCustomEntity* entity) override;

    TConstructionFolder& m_constructionFolder;
    std::unique_ptr<TInspectStateChangeEventHandler> m_handler;
    TCustomInspectHistory m_filtered;
    TModelChangeEventHandlerList m_listeners;
    std::uint8_t m_displayFilter = 0;
};

} // namespace veritan
