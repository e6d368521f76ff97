#pragma once
// Management information as a tree of categories (groups) and fields (named values), with the
// per-field attributes of the ElmtProp table.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veritan {

// One row of ElmtProp.
struct TElementAttr {
    std::int32_t Length = 0;
    std::uint8_t DataType = 0;
    std::uint8_t Need = 0;  // requirement class; the information view styles a value by it
    std::string FolderName; // structure name, variant suffix included
    std::string Name;       // field name

    void Assign(const TElementAttr& source) { *this = source; }
};

// The rows of ElmtProp that share one FolderName, in table order.
class TElementAttrs {
public:
    explicit TElementAttrs(std::string folderName) : FolderName(std::move(folderName)) {}

    std::string FolderName;

    std::size_t Count() const { return m_items.size(); }
    const TElementAttr& Items(std::size_t i) const { return *m_items.at(i); }
    TElementAttr& Add(std::unique_ptr<TElementAttr> attr);
    // The first row of that field name; nullptr when none.
    const TElementAttr* FindByName(const std::string& name) const;

private:
    std::vector<std::unique_ptr<TElementAttr>> m_items;
};

// The variants of a structure: which element of the structure file is taken and the suffix of
// the loaded structure's name.
enum class TStructureVariant : std::uint8_t {
    Base = 0,
    Org = 1,
    STListTitle = 2,
    STListExam = 3,
    STListBasic = 4
};

// Value of the attribute Attr that marks the variant's element in a structure file ("Base", "Org", ...).
const char* variantAttrValue(TStructureVariant variant);
// Suffix appended to a structure's name for the variant ("" for Base, "ORG", "TITLE", "EXAM", "BASIC").
const char* variantSuffix(TStructureVariant variant);

class TCategory;

class TCustomElement {
public:
    virtual ~TCustomElement() = default;

    std::string Name;

    virtual bool HasChildren() const { return false; }
    // A new, empty element of the same class.
    virtual std::unique_ptr<TCustomElement> CreateSame() const = 0;
    // CreateSame, then the name (and what the class adds).
    virtual std::unique_ptr<TCustomElement> Clone() const;
    // Copies the name (and what the class adds).
    virtual void Assign(const TCustomElement& source);

protected:
    TCustomElement() = default;
    TCustomElement(const TCustomElement&) = default;
    TCustomElement& operator=(const TCustomElement&) = default;
};

// A named value. Clone and Assign carry the attribute but never the value.
class TEdlField : public TCustomElement {
public:
    TEdlField() = default;

    std::string Value;
    TElementAttr Attr;

    std::unique_ptr<TCustomElement> CreateSame() const override;
    std::unique_ptr<TCustomElement> Clone() const override;
    void Assign(const TCustomElement& source) override;
};

// Owning, ordered list of elements.
class TElements {
public:
    TElements() = default;
    TElements(const TElements&) = delete;
    TElements& operator=(const TElements&) = delete;

    std::size_t Count() const { return m_items.size(); }
    TCustomElement& Items(std::size_t i) { return *m_items.at(i); }
    const TCustomElement& Items(std::size_t i) const { return *m_items.at(i); }

    TCustomElement& Add(std::unique_ptr<TCustomElement> element);
    // Inserts at index (clamped to the end) and returns the element.
    TCustomElement& Insert(std::size_t index, std::unique_ptr<TCustomElement> element);
    void Delete(std::size_t i);
    void Clear() { m_items.clear(); }
    // Index of the first element with that name (exact), or -1.
    int IndexOf(const std::string& name) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TCustomElement>> m_items;
};

// A group of elements.
class TCategory : public TCustomElement {
public:
    TCategory() = default;

    TElements Elements;

    bool HasChildren() const override { return Elements.Count() > 0; }
    std::unique_ptr<TCustomElement> CreateSame() const override;
    std::unique_ptr<TCustomElement> Clone() const override;
    // Copies the name and replaces the elements by new elements of the same classes assigned from the
    // source's (so names and attributes, never values).
    void Assign(const TCustomElement& source) override;

    TEdlField& NewField();
    TCategory& NewCategory();
};

// One loaded structure.
class TEdlInfo : public TCategory {
public:
    std::string StructureName; // structure name with the variant suffix
};

} // namespace veritan
