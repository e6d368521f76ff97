#include "inspection/InspectHistory.h"

#include <algorithm>

namespace veritan {

std::size_t TCustomInspectHistory::Add(TCustomEntity* entity) {
    m_items.push_back(entity);
    return m_items.size() - 1;
}

int TCustomInspectHistory::IndexOf(const TCustomEntity* entity) const {
    auto it = std::find(m_items.begin(), m_items.end(), entity);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool TCustomInspectHistory::Remove(const TCustomEntity* entity) {
    auto it = std::find(m_items.begin(), m_items.end(), entity);
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

void TInspectStateChangeEventHandler::Changed(TModelObject* object) {
    m_history.entityChanged(object);
}

TInspectHistory::TInspectHistory(TConstructionFolder& constructionFolder)
    : m_constructionFolder(constructionFolder),
      m_handler(std::make_unique<TInspectStateChangeEventHandler>(*this)) {
    AddEntityFreedListener(this);
    Attach();
}

TInspectHistory::~TInspectHistory() {
    RemoveEntityFreedListener(this);
    Detach();
}

void TInspectHistory::Attach() {
    RegisterOnTree(m_constructionFolder, m_handler.get());
}

void TInspectHistory::Detach() {
    UnregisterFromTree(m_constructionFolder, m_handler.get());
}

void TInspectHistory::entityChanged(TModelObject* object) {
    auto* entity = dynamic_cast<TCustomEntity*>(object);
    if (!entity)
        return;
    // Entries keep the place of their first inspection: a change between the two inspected states or
    // of the comment does not move them.
    if (entity->InspectState() == isNotInspected)
        Remove(entity);
    else if (IndexOf(entity) < 0)
        Add(entity);
    m_listeners.Notify(entity);
}

void TInspectHistory::EntityFreed(TCustomEntity* entity) {
    // An entry must never outlive its entity (binders are freed when a binder file is applied again).
    // The entity is half destroyed: listeners get the remaining list, never the entity itself.
    m_filtered.Remove(entity);
    if (Remove(entity))
        SetDisplayFilter(m_displayFilter);
}

const TCustomInspectHistory& TInspectHistory::FilteredList(std::uint8_t state) {
    m_filtered.Clear();
    if (state == 0)
        return *this;
    for (TCustomEntity* entity : *this)
        if (entity->InspectState() == state)
            m_filtered.Add(entity);
    return m_filtered;
}

void TInspectHistory::SetDisplayFilter(std::uint8_t state) {
    m_displayFilter = state;
    const TCustomInspectHistory& list = FilteredList(state);
    m_listeners.Notify(const_cast<TCustomInspectHistory*>(&list));
}

} // namespace veritan
