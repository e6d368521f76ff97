#pragma once
// Builds the folder skeleton that a delivery standard prescribes, from the ordering organisation's
// FolderStructure.xml.

#include "base/Xml.h"
#include "model/EntityTree.h"
#include "standards/STDManager.h"

#include <cstdint>
#include <memory>
#include <string>

namespace veritan {

// The structure name (the "Attr" of the FolderStructure.xml entry) of a standard code; empty when
// the code has no structure.
std::string StructureNameOf(std::uint8_t kind);

class TFoldersFactory : public IFoldersFactory {
public:
    // Loads a folder-structure file. Throws EFileNotFound (path + "が存在しません。") when it does not
    // exist, XmlLoadError when it cannot be parsed.
    void LoadFromFile(const std::string& path) override;

    // Fills the folder from the structure of the code and creates its sub-folders: the last entry
    // whose "Attr" is the code's structure name, its "Root" describing the folder itself. A folder
    // whose name already exists below the folder is skipped together with its own sub-folders, so
    // building twice never duplicates a folder. Nothing happens for a code without a structure.
    void Build(TEdlFolder& folder, std::uint8_t kind) override;

private:
    std::unique_ptr<XmlFile> m_file;
};

} // namespace veritan
