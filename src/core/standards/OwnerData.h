#pragma once
// Ordering-organisation data: the organisation folders under OwnerDat, their OwnerData.xml, the
// standard navigator (standard code -> standard folder, organisation name) and the DTD navigator
// (the candidate standards of a deliverable folder, found from the DTD file in it).
//
// OwnerData.xml: the root's first child element (Info) holds Name, OwnerType and SortIndex; its second
// child element lists DTD file names (attributes Attr, ParentAttrs, SearchAttrs,
// BelongMultiParentAttrs); its child element STD lists the standard folders (attribute Attr, text:
// the folder relative to the organisation folder; the last entry of a code counts).

#include "base/Errors.h"
#include "base/Xml.h"
#include "standards/Books.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veritan {

inline constexpr const char* kOwnerDataFileName = "OwnerData.xml";

// One listed ordering organisation.
struct TOwnerData {
    std::string Name;
    std::uint8_t OwnerType = 0;
    std::int32_t SortIndex = -1;
};

using TOwnerDatas = std::vector<std::unique_ptr<TOwnerData>>;

// Every sub-folder of ownerDatFolder that holds an OwnerData.xml, sorted by SortIndex ascending (ties in
// folder-name order). A folder without the file is not listed; a file that cannot be parsed throws
// XmlLoadError naming it.
TOwnerDatas ListOwnerDatas(const std::string& ownerDatFolder);
// The same for the program's own OwnerDat folder.
TOwnerDatas ListOwnerDatas();

class TSTDNavigator {
public:
    // Remembers the organisation folder and loads its OwnerData.xml. Throws EFileNotFound (path +
    // "が存在しません。") when the file is missing, XmlLoadError when it cannot be parsed.
    void LoadOwnerData(const std::string& ownerFolder);

    // The organisation folder + the folder of the last STD entry of that code, with trailing
    // delimiter; empty when the code is not listed or nothing is loaded.
    std::string StandardFolder(std::uint8_t kind) const;

    // The organisation name (child Name of the root's child Info); empty when nothing is loaded.
    std::string OwnerName() const;

    const std::string& OwnerFolder() const { return m_ownerFolder; }

private:
    std::string m_ownerFolder;
    std::unique_ptr<XmlFile> m_file;
};

// An item of ParentAttrs that is not an integer.
class EConvertError : public VeritanError {
public:
    using VeritanError::VeritanError;
};

class TDTDNavigator {
public:
    // Loads the given OwnerData.xml (full path). Throws as TSTDNavigator::LoadOwnerData.
    void LoadOwnerData(const std::string& path);

    // Fills Books with the candidate standards of the folder (native path) for an enclosing standard
    // parentKind (0 for the deliverable itself). The list always holds at least one candidate; a single
    // candidate of Kind 0 means that no standard fits. Only Kind is set. The first *.DTD file of the
    // folder in name order (extension in any case) is matched exactly against the DTD list. Throws
    // EConvertError for a non-integer item of ParentAttrs.
    void FindStandards(const std::string& folder, std::uint8_t parentKind);

    const TBooks& Books() const { return m_books; }
    TBooks& Books() { return m_books; }

private:
    std::unique_ptr<XmlFile> m_file;
    TBooks m_books;
};

// The standard-selection dialog: shown the candidates (Name and History filled), returns the index of
// the chosen one.
using TSelectBookDialog = std::function<std::size_t(const TBooks& candidates)>;

// Picks one of several candidate standards of a folder: a candidate already among the applied
// standards wins (the last such one); otherwise, when a dialog is given, the candidates' Name and
// History are read from their standards' FolderProperty.XML (standard folders of ownerFolder) and the
// user chooses; without a dialog, and with a single candidate, the first is taken. Returns a copy of
// the chosen candidate. Throws VeritanError for an empty candidate list or a dialog answer out of range,
// and the loading errors of OwnerData.xml / FolderProperty.XML.
TBook ChooseStandard(TBooks& candidates, const TBooks& applied, const std::string& ownerFolder,
                     const TSelectBookDialog& dialog);

} // namespace veritan
