#pragma once
// Folder properties: how each folder of a deliverable is read and shown. Every folder entity owns one
// `TFolderProperty` (its `Property`); a standard's whole set is a `TFolderProperties`.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veritan {

// The file name of a standard's folder properties inside its standard folder.
inline constexpr const char* kFolderPropertyFileName = "FolderProperty.XML";

// How one kind of XML record is recognised and named.
class TEntryKeyInfo {
public:
    std::string Key;        // element name that marks a record of this kind
    std::string NameKey;    // element (inside the record) whose text is the entity's name
    std::string JPNNameKey; // element whose text is the entity's Japanese display name
    bool Visible = true;    // entities made from such records are shown

    void Assign(const TEntryKeyInfo& source) {
        Key = source.Key;
        NameKey = source.NameKey;
        JPNNameKey = source.JPNNameKey;
        Visible = source.Visible;
    }
};

// Owning list of key infos.
class TEntryKeyInfoList {
public:
    TEntryKeyInfoList() = default;
    TEntryKeyInfoList(const TEntryKeyInfoList& other) { Assign(other); }
    TEntryKeyInfoList& operator=(const TEntryKeyInfoList& other) {
        if (this != &other)
            Assign(other);
        return *this;
    }
    TEntryKeyInfoList(TEntryKeyInfoList&&) noexcept = default;
    TEntryKeyInfoList& operator=(TEntryKeyInfoList&&) noexcept = default;

    std::size_t Count() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    TEntryKeyInfo& Items(std::size_t i) { return *m_items.at(i); }
    const TEntryKeyInfo& Items(std::size_t i) const { return *m_items.at(i); }
    TEntryKeyInfo& operator[](std::size_t i) { return *m_items[i]; }
    const TEntryKeyInfo& operator[](std::size_t i) const { return *m_items[i]; }

    // Takes ownership; returns the new item's index.
    std::size_t Add(std::unique_ptr<TEntryKeyInfo> item) {
        m_items.push_back(std::move(item));
        return m_items.size() - 1;
    }
    // Appends a fresh item and returns it for filling.
    TEntryKeyInfo& Add() {
        m_items.push_back(std::make_unique<TEntryKeyInfo>());
        return *m_items.back();
    }
    void Delete(std::size_t i) { m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i)); }
    void Clear() { m_items.clear(); }

    // Replaces the content by copies of source's items.
    void Assign(const TEntryKeyInfoList& source) {
        if (this == &source)
            return;
        std::vector<std::unique_ptr<TEntryKeyInfo>> copy;
        copy.reserve(source.m_items.size());
        for (const auto& item : source.m_items)
            copy.push_back(std::make_unique<TEntryKeyInfo>(*item));
        m_items = std::move(copy);
    }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TEntryKeyInfo>> m_items;
};

// The view a folder's selection shows on the right.
enum TViewType : std::uint8_t {
    vtIndex = 1,
    vtDrawing = 2,
    vtFiles = 3,
    vtDocument = 4,
    vtFolderInfo = 5,
    vtBoring = 6,
    vtTest = 7,
    vtSTList = 8,
    vtST = 9,
};

// One folder's property. A new one holds empty strings, empty lists and zeros.
class TFolderProperty {
public:
    std::string Name;                 // folder name this property belongs to (exact, case-sensitive)
    TEntryKeyInfoList FolderKeyInfos; // records that become sub-folders
    TEntryKeyInfo DocKeyInfo;         // records that become documents
    TEntryKeyInfoList FileKeyInfos;   // records that become files of a document
    std::vector<std::string> Columns; // column captions of the folder's contents list
    std::uint8_t ViewType = 0;        // right-hand view (TViewType)
    std::string XMLName;              // the folder's management file name
    std::string Attr;                 // management-information structure of the folder's records
    std::uint8_t ReaderType = 0;      // reader (only the low seven bits count)
    std::uint8_t StructureType = 0;   // file-name setter (only the low seven bits count)
    bool UseRelation = false;         // the document contents view offers its relation button

    // Copies every field, lists as copies. A field added above must be added here too.
    void Assign(const TFolderProperty& source) {
        if (this == &source)
            return;
        Name = source.Name;
        FolderKeyInfos.Assign(source.FolderKeyInfos);
        DocKeyInfo.Assign(source.DocKeyInfo);
        FileKeyInfos.Assign(source.FileKeyInfos);
        Columns = source.Columns;
        ViewType = source.ViewType;
        XMLName = source.XMLName;
        Attr = source.Attr;
        ReaderType = source.ReaderType;
        StructureType = source.StructureType;
        UseRelation = source.UseRelation;
    }

    // The codes that select a class: only the low seven bits count.
    std::uint8_t readerCode() const { return static_cast<std::uint8_t>(ReaderType & 0x7F); }
    std::uint8_t structureCode() const { return static_cast<std::uint8_t>(StructureType & 0x7F); }
};

// A standard's folder properties in file order, with the standard's name and revision.
//
// FolderProperty.XML: the root element (name not examined) carries the attributes Name and History;
// every child element is one folder's property, named by its attribute NAME, with the child values
// FolderKeyInfoList, DocKeyInfo, FileKeyInfoList (lists of Key, NameKey, JPNNameKey, Visible), Column
// (one caption per child), ViewType, XMLName, Attr, ReaderType, StructureType and UseRelation.
// Missing or unreadable values take their defaults.
class TFolderProperties {
public:
    std::string Name;    // the standard's name
    std::string History; // the standard's revision text

    TFolderProperties() = default;
    TFolderProperties(const TFolderProperties&) = delete;
    TFolderProperties& operator=(const TFolderProperties&) = delete;
    TFolderProperties(TFolderProperties&&) noexcept = default;
    TFolderProperties& operator=(TFolderProperties&&) noexcept = default;

    std::size_t Count() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    TFolderProperty& Items(std::size_t i) { return *m_items.at(i); }
    const TFolderProperty& Items(std::size_t i) const { return *m_items.at(i); }
    TFolderProperty& operator[](std::size_t i) { return *m_items[i]; }
    const TFolderProperty& operator[](std::size_t i) const { return *m_items[i]; }

    // Takes ownership; returns the new item's index.
    std::size_t Add(std::unique_ptr<TFolderProperty> item) {
        m_items.push_back(std::move(item));
        return m_items.size() - 1;
    }
    // Frees the item at i.
    void Delete(std::size_t i) { m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i)); }
    // Frees every item; Name and History stay.
    void Clear() { m_items.clear(); }

    // Empties the list, then reads a FolderProperty.XML. Throws EFileNotFound when the file does not
    // exist and XmlLoadError (naming the file) when it cannot be parsed; the list then stays empty.
    void LoadFromFile(const std::string& path);

    // The first entry whose Name equals name exactly; nullptr when there is none.
    TFolderProperty* FindByName(const std::string& name) {
        for (auto& item : m_items)
            if (item->Name == name)
                return item.get();
        return nullptr;
    }
    const TFolderProperty* FindByName(const std::string& name) const {
        return const_cast<TFolderProperties*>(this)->FindByName(name);
    }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TFolderProperty>> m_items;
};

// What the set-up wizard and the standard chooser read of a FolderProperty.XML: the root attributes
// Name and History, and the XMLName of the first entry. Throws as LoadFromFile.
struct TStandardTitle {
    std::string Name;
    std::string History;
    std::string FirstXMLName;
};
TStandardTitle ReadStandardTitle(const std::string& path);

} // namespace veritan
