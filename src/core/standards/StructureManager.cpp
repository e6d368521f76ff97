#include "standards/StructureManager.h"

#include "base/Text.h"
#include "base/Xml.h"
#include "standards/DataFiles.h"

#include <string_view>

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
    try {
        target.Assign(FindStructure(name, variant));
        FillElements(target, node);
        toHalfWidthNames(target);
    } catch (...) {
        // The view shows what could be filled; a record that does not fit its structure is not an error
        // the inspector can act on.
    }
}

void FillElements(TCategory& k, pugi::xml_node n) {
    if (!n || isTextOnly(n) || !n.first_child())
        return;
    std::string previous;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        const std::string name = c.name();
        if (isBlank(name))
            continue;
        if (name != previous) {
            if (isTextOnly(c)) {
                if (auto* field = dynamic_cast<TEdlField*>(findDeep(k, name)))
                    field->Value = c.child_value();
            } else if (hasChildElements(c)) {
                if (const int index = k.Elements.IndexOf(name); index >= 0) {
                    auto* category =
                        dynamic_cast<TCategory*>(&k.Elements.Items(static_cast<std::size_t>(index)));
                    if (!category)
                        throw EStructureErrorException("Categoryではありません。");
                    FillElements(*category, c);
                }
            }
        } else if (const int index = k.Elements.IndexOf(name); index >= 0) {
            // A repeated record or value: a fresh copy of the first of the run, placed after the run.
            const TCustomElement& first = k.Elements.Items(static_cast<std::size_t>(index));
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
