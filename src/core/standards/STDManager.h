#pragma once
// Applies one delivery standard to the entity tree being read: copies the standard's folder
// properties onto the folders it knows, loads the management-information structures they use, builds
// the survey or boring sub-tree for survey and boring standards, and records the standard.

#include "base/Errors.h"
#include "standards/DataInfo.h"
#include "standards/FolderProperty.h"
#include "standards/OwnerData.h"
#include "standards/StructureManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace veritan {

class TConstructionFolder;
class TEdlFolder;

// Builds folder sub-trees from an organisation's FolderStructure.xml (the folders factory).
class IFoldersFactory {
public:
    virtual ~IFoldersFactory() = default;
    // Loads a folder-structure file; throws EFileNotFound when it does not exist.
    virtual void LoadFromFile(const std::string& path) = 0;
    // Fills the folder and creates its sub-folders from the tree of that standard code; folders whose
    // names already exist below it are skipped.
    virtual void Build(TEdlFolder& folder, std::uint8_t kind) = 0;
};

// Makes a folders factory for one build.
using TFoldersFactoryMaker = std::function<std::unique_ptr<IFoldersFactory>()>;

inline constexpr const char* kFolderStructureFileName = "FolderStructure.xml";

// OwnerData.xml of the organisation lists no folder for the standard code.
class EStandardNotListed : public VeritanError {
public:
    EStandardNotListed(std::uint8_t kind, const std::string& ownerFolder);
};

class TSTDManager {
public:
    // The manager changes the tree under root, the loaded structures of infoManager and the applied
    // standards and organisation name of dataInfo; it keeps nothing of its own between applications.
    // makeFactory is needed for the survey and boring standards only.
    TSTDManager(TConstructionFolder& root, TInfoManager& infoManager, TDataInfo& dataInfo,
                TFoldersFactoryMaker makeFactory = {});

    // Applies the standard code with the ordering-organisation folder ownerFolder (the folder of
    // OwnerData.xml and FolderStructure.xml). Code 0 is never applied. Codes outside 1 to 74 are only
    // recorded. Errors of the data files propagate: EFileNotFound, XmlLoadError, EStandardNotListed,
    // EElmtPropMissing, EStructureErrorException.
    void ApplyStandard(std::uint8_t kind, const std::string& ownerFolder);

    // The folder properties loaded by the last application.
    const TFolderProperties& Properties() const { return m_properties; }

private:
    TConstructionFolder& m_root;
    TInfoManager& m_info;
    TDataInfo& m_dataInfo;
    TFoldersFactoryMaker m_makeFactory;
    TFolderProperties m_properties;
    TSTDNavigator m_navigator;
};

} // namespace veritan
