#pragma once
// Management-information structures: for each kind of record a template tree of categories and
// fields, one per variant, loaded from "<Name>.XML" in a standard folder and linked to the ElmtProp
// attributes; and the filling of a copy of a structure from a record of a management file.

#include "base/Errors.h"
#include "standards/AttrManager.h"
#include "standards/Elements.h"

#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veritan {

// Heading of the elements of a record that its structure does not know.
inline constexpr std::string_view UnknownElementsHeading = "定義外の要素";

class TStructureManager {
public:
    // Forwarded to the attribute table.
    bool HasElementAttrs(const std::string& name) const { return m_attrs.HasElementAttrs(name); }
    void LoadElementAttrs(const std::string& standardFolder) { m_attrs.LoadElementAttrs(standardFolder); }
    const TAttrManager& AttrManager() const { return m_attrs; }

    // True when a loaded structure's StructureName (suffix included) equals name.
    bool HasStructure(const std::string& name) const;

    // Loads one variant of <standardFolder>/<name>.XML as a structure named name + the variant's
    // suffix and links its fields to their ElmtProp rows. Throws EFileNotFound / XmlLoadError for the
    // file and EStructureErrorException "XMLNodeの取得ができませんでした。" when the file has no element
    // of that variant. The structure is kept only when it was loaded completely, so a failed load
    // can be retried.
    void LoadStructure(const std::string& standardFolder, const std::string& name, TStructureVariant variant);

    // The loaded structure named name + suffix; throws EStructureErrorException "StructureNotExists".
    const TEdlInfo& FindStructure(const std::string& name, TStructureVariant variant) const;

    // Makes target a copy of the structure (names and attributes, no values), fills it from the
    // record node and converts the field names to half-width. The record's elements the structure has
    // no place for follow as a last category named UnknownElementsHeading: one field per element that
    // holds no element, named by its '/'-joined path below the record node (as written in the file),
    // with its text, in document order. A node that holds no element (the element that names a file by
    // itself) gives a category named after its parent element with that one field. Never throws: on any
    // failure target keeps what it had reached, and still ends with the unknown elements.
    void FillCategory(pugi::xml_node node, const std::string& name, TCategory& target,
                      TStructureVariant variant) const noexcept;

    std::size_t Count() const { return m_structures.size(); }
    const TEdlInfo& Items(std::size_t i) const { return *m_structures.at(i); }

private:
    std::vector<std::unique_ptr<TEdlInfo>> m_structures;
    TAttrManager m_attrs;
};

// The management-information manager of one open deliverable: loaded structures and attributes.
class TInfoManager {
public:
    bool HasElementAttrs(const std::string& name) const { return m_structures.HasElementAttrs(name); }
    void LoadElementAttrs(const std::string& standardFolder) {
        m_structures.LoadElementAttrs(standardFolder);
    }
    bool HasStructure(const std::string& name) const { return m_structures.HasStructure(name); }
    void LoadStructure(const std::string& standardFolder, const std::string& name,
                       TStructureVariant variant) {
        m_structures.LoadStructure(standardFolder, name, variant);
    }
    void FillCategory(pugi::xml_node node, const std::string& name, TCategory& target,
                      TStructureVariant variant) const noexcept {
        m_structures.FillCategory(node, name, target, variant);
    }
    const TEdlInfo& FindStructure(const std::string& name, TStructureVariant variant) const {
        return m_structures.FindStructure(name, variant);
    }

    TStructureManager& StructureManager() { return m_structures; }
    const TStructureManager& StructureManager() const { return m_structures; }

private:
    TStructureManager m_structures;
};

// Fills category k from the record element n (values found depth first, groups only directly;
// repeated elements become clones placed after their run). An element nested otherwise than the
// structure has it (a group where it has a value, a value where it has a group) is skipped, and the
// fill goes on: FillCategory shows such elements under UnknownElementsHeading.
void FillElements(TCategory& k, pugi::xml_node n);

// Within each run of equal names keeps only the last element, recursively.
void CollapseElements(TCategory& k);

} // namespace veritan
