#pragma once
// Small trees built in code for the model and inspection tests.

#include "model/EntityTree.h"

#include <memory>
#include <string>

namespace veritan::test {

// Appends a new T named name to parent and returns it.
template <class T>
T& add(TCustomEntityNode& parent, const std::string& name, const std::string& jpnName = {}) {
    auto entity = std::make_unique<T>();
    entity->Name = name;
    entity->JPNName = jpnName;
    T& ref = *entity;
    parent.AddChild(std::move(entity));
    return ref;
}

// A file child with a given state.
inline TEdlFile& addFile(TCustomEntityNode& parent, const std::string& name,
                         std::uint8_t state = isNotInspected) {
    TEdlFile& file = add<TEdlFile>(parent, name);
    file.SetInspectState(state);
    return file;
}

// A folder with a given ViewType.
template <class T = TEdlFolder>
T& addFolder(TCustomEntityNode& parent, const std::string& name, std::uint8_t viewType = vtFiles) {
    T& folder = add<T>(parent, name);
    folder.Property.ViewType = viewType;
    return folder;
}

} // namespace veritan::test
