#include "standards/StructureManager.h"

#include "base/Text.h"
#include "base/Xml.h"
#include "standards/DataFiles.h"

#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace veritan {

namespace {

bool isTextOnly(pugi::xml_node node) {
    if (node.type() != pugi::node_element)
        return false;
    pugi::xml_node child = node.first_child();
    return child && !child.next_sibling() &&
           (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata);
}

bool hasChildElements(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

std::size_t countElementChildren(pugi::xml_node node) {
    std::size_t n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            ++n;
    return n;
}

pugi::xml_node firstElementChild(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A group of the structure file becomes a category, anything else a field.
void buildFrom(pugi::xml_node e, TCategory& k) {
    k.Name = e.name();
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (c.first_child() && !isTextOnly(c))
            buildFrom(c, k.NewCategory());
        else
            k.NewField().Name = c.name();
    }
}

void linkAttributes(TCategory& k, const TElementAttrs* group) {
    for (const auto& element : k.Elements) {
        if (auto* field = dynamic_cast<TEdlField*>(element.get())) {
            if (group)
                if (const TElementAttr* row = group->FindByName(field->Name))
                    field->Attr = *row;
        } else if (auto* category = dynamic_cast<TCategory*>(element.get())) {
            linkAttributes(*category, group);
        }
    }
}

// The element named `name`: k itself, else depth first through its elements, each tested before its
// own elements.
TCustomElement* findDeep(TCategory& k, const std::string& name) {
    if (k.Name == name)
        return &k;
    for (const auto& element : k.Elements) {
        if (element->Name == name)
            return element.get();
        if (auto* category = dynamic_cast<TCategory*>(element.get()))
            if (TCustomElement* found = findDeep(*category, name))
                return found;
    }
    return nullptr;
}

void toHalfWidthNames(TCategory& k) {
    for (const auto& element : k.Elements) {
        if (auto* field = dynamic_cast<TEdlField*>(element.get()))
            field->Name = toHalfWidth(field->Name);
        else if (auto* category = dynamic_cast<TCategory*>(element.get()))
            toHalfWidthNames(*category);
    }
}

const TCustomElement* findDeep(const TCategory& k, const std::string& name) {
    return findDeep(const_cast<TCategory&>(k), name);
}

// The direct element of k named name, or null.
const TCustomElement* directElement(const TCategory& k, const std::string& name) {
    const int index = k.Elements.IndexOf(name);
    return index < 0 ? nullptr : &k.Elements.Items(static_cast<std::size_t>(index));
}

void addRow(std::vector<std::pair<std::string, std::string>>& rows, const std::string& path, pugi::xml_node e) {
    rows.emplace_back(path, isTextOnly(e) ? e.child_value() : "");
}

// Every element below e that holds no element, as its path (prefix + names below e) and its text.
void allLeaves(pugi::xml_node e, const std::string& prefix, std::vector<std::pair<std::string, std::string>>& rows) {
    if (!hasChildElements(e)) {
        addRow(rows, prefix, e);
        return;
    }
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !isBlank(c.name()))
            allLeaves(c, prefix + "/" + c.name(), rows);
}

// The elements of record n that filling k from it (FillElements) puts nowhere, in document order: the
// same walk, with each element the structure has no place for taken as a row instead.
void unknownElements(const TCategory& k, pugi::xml_node n, const std::string& prefix,
                     std::vector<std::pair<std::string, std::string>>& rows) {
    if (!n || isTextOnly(n) || !n.first_child())
        return;
    std::string previous;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const std::string name = c.name();
        if (isBlank(name))
            continue;
        const std::string path = prefix + name;
        // A value is looked for anywhere below k, a group and a repeated element among k's own.
        const TCustomElement* place =
            name != previous && !hasChildElements(c) ? findDeep(k, name) : directElement(k, name);
        previous = name;
        if (hasChildElements(c)) {
            if (const auto* category = dynamic_cast<const TCategory*>(place))
                unknownElements(*category, c, path + "/", rows);
            else
                allLeaves(c, path, rows);
        } else if (!dynamic_cast<const TEdlField*>(place)) {
            addRow(rows, path, c);
        }
    }
}

bool isUsableStructureName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

} // namespace

bool TStructureManager::HasStructure(const std::string& name) const {
    for (const auto& info : m_structures)
        if (info->StructureName == name)
            return true;
    return false;
}

void TStructureManager::LoadStructure(const std::string& standardFolder, const std::string& name,
                                      TStructureVariant variant) {
    auto info = std::make_unique<TEdlInfo>();
    info->StructureName = name + variantSuffix(variant);

    const std::string folder = withTrailingDelimiter(standardFolder);
    // The name comes from a data file; it names a file in the standard folder and nothing else.
    if (!isUsableStructureName(name))
        throw EFileNotFound(folder + name + ".XML");
    const auto file = loadXmlFile(locateDataFile(folder, name + ".XML"));

    const std::string wanted = variantAttrValue(variant);
    pugi::xml_node variantNode;
    for (pugi::xml_node c = file->documentElement().first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && AttrText(c, "Attr") == wanted) {
            variantNode = c;
            break;
        }
    if (!variantNode)
        throw EStructureErrorException("XMLNodeの取得ができませんでした。");

    if (const std::size_t n = countElementChildren(variantNode); n == 1)
        buildFrom(firstElementChild(variantNode), *info);
    else if (n > 1)
        buildFrom(variantNode, *info);

    linkAttributes(*info, m_attrs.FindGroup(info->StructureName));
    m_structures.push_back(std::move(info));
}

const TEdlInfo& TStructureManager::FindStructure(const std::string& name, TStructureVariant variant) const {
    const std::string wanted = name + variantSuffix(variant);
    for (const auto& info : m_structures)
        if (info->StructureName == wanted)
            return *info;
    throw EStructureErrorException("StructureNotExists");
}

void TStructureManager::FillCategory(pugi::xml_node node, const std::string& name, TCategory& target,
                                     TStructureVariant variant) const noexcept {
    if (node.type() == pugi::node_element && !hasChildElements(node)) {
        // The node of a file that one element names by itself (the photographs a ledger file names for
        // its folder): that element, under the name of the element that holds it.
        try {
            target.Elements.Clear();
            target.Name = node.parent().type() == pugi::node_element ? node.parent().name() : name;
            TEdlField& field = target.NewField();
            field.Name = toHalfWidth(node.name());
            field.Value = isTextOnly(node) ? node.child_value() : "";
            for (TStructureVariant v : {variant, TStructureVariant::Base})
                if (const TElementAttrs* group = m_attrs.FindGroup(name + variantSuffix(v)))
                    if (const TElementAttr* row = group->FindByName(node.name())) {
                        field.Attr = *row;
                        break;
                    }
        } catch (...) {
            // Out of memory: what was reached is shown.
        }
        return;
    }
    std::vector<std::pair<std::string, std::string>> unknown;
    try {
        const TEdlInfo& structure = FindStructure(name, variant);
        target.Assign(structure);
        unknownElements(structure, node, {}, unknown);
        FillElements(target, node);
        toHalfWidthNames(target);
    } catch (...) {
        // The view shows what could be filled; a record that does not fit its structure is not an error
        // the inspector can act on.
    }
    try {
        if (unknown.empty())
            return;
        TCategory& heading = target.NewCategory();
        heading.Name = std::string(UnknownElementsHeading);
        for (auto& [path, value] : unknown) {
            TEdlField& field = heading.NewField();
            field.Name = std::move(path);
            field.Value = std::move(value);
        }
    } catch (...) {
        // Out of memory: the known elements are shown.
    }
}

void FillElements(TCategory& k, pugi::xml_node n) {
    if (!n || isTextOnly(n) || !n.first_child())
        return;
    std::string previous;
    // Names met before in this record: a repeat that does not follow its first directly (a value between
    // two photographs' groups) is a copy too, not the first overwritten.
    std::unordered_set<std::string> seen;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        const std::string name = c.name();
        if (isBlank(name))
            continue;
        if (seen.insert(name).second) {
            if (isTextOnly(c)) {
                if (auto* field = dynamic_cast<TEdlField*>(findDeep(k, name)))
                    field->Value = c.child_value();
            } else if (hasChildElements(c)) {
                // A group where the structure has a value has no place here: it is shown with the
                // elements the structure does not know, and the rest of the record is filled.
                if (const int index = k.Elements.IndexOf(name); index >= 0)
                    if (auto* category =
                            dynamic_cast<TCategory*>(&k.Elements.Items(static_cast<std::size_t>(index))))
                        FillElements(*category, c);
            }
        } else if (const int index = k.Elements.IndexOf(name); index >= 0) {
            // A repeated record or value: a fresh copy of the first of the run, placed after the run. A
            // repeat nested otherwise than the first (a group after a value, a value after a group) gets
            // no copy: it is shown with the unknown elements.
            const TCustomElement& first = k.Elements.Items(static_cast<std::size_t>(index));
            const bool group = dynamic_cast<const TCategory*>(&first) != nullptr;
            if (group ? !hasChildElements(c) : hasChildElements(c)) {
                previous = name;
                continue;
            }
            std::size_t run = 0;
            for (const auto& element : k.Elements)
                if (element->Name == name)
                    ++run;
            TCustomElement& clone = k.Elements.Insert(static_cast<std::size_t>(index) + run, first.Clone());
            if (isTextOnly(c)) {
                if (auto* field = dynamic_cast<TEdlField*>(&clone))
                    field->Value = c.child_value();
            } else if (hasChildElements(c)) {
                if (auto* category = dynamic_cast<TCategory*>(&clone)) {
                    CollapseElements(*category);
                    FillElements(*category, c);
                }
            }
        }
        previous = name;
    }
}

void CollapseElements(TCategory& k) {
    for (std::size_t i = k.Elements.Count(); i-- > 0;) {
        if (i + 1 < k.Elements.Count() && k.Elements.Items(i).Name == k.Elements.Items(i + 1).Name) {
            k.Elements.Delete(i);
            continue;
        }
        if (auto* category = dynamic_cast<TCategory*>(&k.Elements.Items(i)))
            CollapseElements(*category);
    }
}

} // namespace veritan
