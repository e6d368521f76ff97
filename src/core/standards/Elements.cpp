/*
 * Implements the element tree: attribute rows per folder, variant names and suffixes, and the
 * polymorphic copying of fields and categories. Clone starts from CreateSame and copies the name,
 * and each subclass adds its own part; TCategory clones its children recursively. Assign copies
 * names and attributes into an existing receiver, and a category rebuilds its children as fresh
 * elements. Neither path copies a field's Value. TElements owns its elements and rejects null
 * ones.
 */
#include "standards/Elements.h"

#include <stdexcept>

namespace veritan {

TElementAttr& TElementAttrs::Add(std::unique_ptr<TElementAttr> attr) {
    // Rejecting null keeps every stored row dereferenceable by Items and FindByName.
    if (!attr)
        throw std::invalid_argument("TElementAttrs::Add: no attribute");
    m_items.push_back(std::move(attr));
    return *m_items.back();
}

const TElementAttr* TElementAttrs::FindByName(const std::string& name) const {
    for (const auto& attr : m_items)
        if (attr->Name == name)
            return attr.get();
    return nullptr;
}

const char* variantAttrValue(TStructureVariant variant) {
    switch (variant) {
    case TStructureVariant::Base:
        return "Base";
    case TStructureVariant::Org:
        return "Org";
    case TStructureVariant::STListTitle:
        return "STListTitle";
    case TStructureVariant::STListExam:
        return "STListExam";
    case TStructureVariant::STListBasic:
        return "STListBasic";
    }
    // Reached only for a value outside the enumerators, such as one cast from a byte above 4.
    throw std::invalid_argument("unknown structure variant");
}

const char* variantSuffix(TStructureVariant variant) {
    switch (variant) {
    case TStructureVariant::Base:
        return "";
    case TStructureVariant::Org:
        return "ORG";
    case TStructureVariant::STListTitle:
        return "TITLE";
    case TStructureVariant::STListExam:
        return "EXAM";
    case TStructureVariant::STListBasic:
        return "BASIC";
    }
    throw std::invalid_argument("unknown structure variant");
}

// --- TCustomElement

std::unique_ptr<TCustomElement> TCustomElement::Clone() const {
    auto copy = CreateSame();
    copy->Name = Name;
    return copy;
}

void TCustomElement::Assign(const TCustomElement& source) {
    Name = source.Name;
}

// --- TEdlField

std::unique_ptr<TCustomElement> TEdlField::CreateSame() const {
    return std::make_unique<TEdlField>();
}

std::unique_ptr<TCustomElement> TEdlField::Clone() const {
    auto copy = TCustomElement::Clone();
    // The cast holds because TEdlField::CreateSame made the copy; Value stays empty.
    static_cast<TEdlField&>(*copy).Attr = Attr;
    return copy;
}

void TEdlField::Assign(const TCustomElement& source) {
    TCustomElement::Assign(source);
    // A source of another class gives only its name, and Attr keeps its current contents.
    if (const auto* field = dynamic_cast<const TEdlField*>(&source))
        Attr = field->Attr;
}

// --- TElements

TCustomElement& TElements::Add(std::unique_ptr<TCustomElement> element) {
    return Insert(m_items.size(), std::move(element));
}

TCustomElement& TElements::Insert(std::size_t index, std::unique_ptr<TCustomElement> element) {
    if (!element)
        throw std::invalid_argument("TElements::Insert: no element");
    // An index beyond the end appends: with 3 elements, index 7 becomes 3.
    if (index > m_items.size())
        index = m_items.size();
    auto it = m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(element));
    return **it;
}

void TElements::Delete(std::size_t i) {
    if (i >= m_items.size())
        throw std::out_of_range("TElements::Delete: index out of range");
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
}

int TElements::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Name == name)
            return static_cast<int>(i);
    return -1;
}

// --- TCategory

std::unique_ptr<TCustomElement> TCategory::CreateSame() const {
    return std::make_unique<TCategory>();
}

std::unique_ptr<TCustomElement> TCategory::Clone() const {
    auto copy = TCustomElement::Clone();
    auto& category = static_cast<TCategory&>(*copy);
    for (const auto& element : Elements)
        category.Elements.Add(element->Clone());
    return copy;
}

void TCategory::Assign(const TCustomElement& source) {
    // Self-assignment must return early, because clearing Elements first would destroy the
    // children about to be copied.
    if (&source == this)
        return;
    TCustomElement::Assign(source);
    Elements.Clear();
    // A source that is not a category leaves the receiver with no elements at all.
    if (const auto* category = dynamic_cast<const TCategory*>(&source)) {
        for (const auto& element : category->Elements) {
            // Each child is rebuilt with CreateSame and Assign, so a sub-category copies its own
            // children through this same method.
            auto copy = element->CreateSame();
            copy->Assign(*element);
            Elements.Add(std::move(copy));
        }
    }
}

TEdlField& TCategory::NewField() {
    return static_cast<TEdlField&>(Elements.Add(std::make_unique<TEdlField>()));
}

TCategory& TCategory::NewCategory() {
    return static_cast<TCategory&>(Elements.Add(std::make_unique<TCategory>()));
}

} // namespace veritan
