#pragma once
// Applies a binder information file ("BINDER.XML") to a tree the readers have built: binders of an
// earlier application are taken away, then the file's binders are created and the documents and files
// they list are moved into them. Entries whose storage folder is an OTHRS/REGISTER path of three or
// more parts only give that folder a Japanese name.

#include "base/Xml.h"
#include "model/EntityTree.h"

#include <memory>
#include <string>

namespace veritan {

class TXMLBinderReader {
public:
    // Loads the file. Throws EFileNotFound (path + "が存在しません。") when it does not exist,
    // XmlLoadError when it cannot be parsed.
    void LoadFromFile(const std::string& path);
    // The loaded file's document element (the import command checks its name).
    pugi::xml_node DocumentElement() const { return m_file ? m_file->documentElement() : pugi::xml_node(); }

    // Removes the existing binders of the tree, then creates the binders of the loaded file.
    void Apply(TConstructionFolder& construction) const;

private:
    std::unique_ptr<XmlFile> m_file;
};

// Moves every entity filed in a binder of the tree back into the binder's folder and deletes the
// binders (the first step of Apply).
void RemoveBinders(TConstructionFolder& construction);

} // namespace veritan
