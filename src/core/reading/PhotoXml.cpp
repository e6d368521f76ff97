/*
 * Rewrites the medium numbers of a merged PHOTO.XML. FinishPhotoXML loads the file as a
 * TPhotoXMLDocument, whose Load indexes the root's children and derives the format kind.
 * SetMediumNumber uses that kind to find メディア番号 in each record. Every 写真情報 record from the first
 * one on is set to 1, and the file is written back.
 */
#include "reading/PhotoXml.h"

#include "base/PathResolver.h"

#include <cstring>
#include <string_view>

namespace veritan {

namespace {

constexpr const char* kPhotoRecord = "写真情報";
constexpr const char* kPhotoFileInfo = "写真ファイル情報";
constexpr const char* kMediumNumber = "メディア番号";

bool isPhotoRecord(pugi::xml_node node) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), kPhotoRecord) == 0;
}

// The first word of a document type declaration ("photodata SYSTEM \"PHOTO05.DTD\"" -> "photodata").
std::string_view doctypeName(pugi::xml_node node) {
    // Stops the name at whitespace or '[', so an internal subset does not become part of the name.
    std::string_view value = node.value();
    const size_t start = value.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    value.remove_prefix(start);
    return value.substr(0, value.find_first_of(" \t\r\n["));
}

} // namespace

void TPhotoXMLDocument::Load(const std::filesystem::path& path) {
    // The base load must run first, because documentElement and doc read the loaded tree;
    // m_records is cleared and rebuilt on every Load.
    TManagementDocument::Load(path);
    m_records.clear();
    const pugi::xml_node root = documentElement();
    // Every node kind is kept, so indices count text and comment nodes too, not only elements.
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        m_records.push_back(child);

    bool hasPhotodata = false;
    for (pugi::xml_node top = doc().first_child(); top; top = top.next_sibling()) {
        if ((top.type() == pugi::node_element && std::strcmp(top.name(), "photodata") == 0) ||
            (top.type() == pugi::node_doctype && doctypeName(top) == "photodata")) {
            hasPhotodata = true;
            break;
        }
    }
    if (!hasPhotodata)
        m_formatKind = 0;
    else
        m_formatKind = root.first_attribute() ? 2 : 1;
}

int TPhotoXMLDocument::FirstPhotoRecord() const {
    for (size_t i = 0; i < m_records.size(); ++i)
        if (isPhotoRecord(m_records[i]))
            return static_cast<int>(i);
    return -1;
}

bool TPhotoXMLDocument::IsPhotoRecord(int i) const {
    return i >= 0 && static_cast<size_t>(i) < m_records.size() &&
           isPhotoRecord(m_records[static_cast<size_t>(i)]);
}

void TPhotoXMLDocument::SetMediumNumber(int i, int number) {
    if (i < 0 || static_cast<size_t>(i) >= m_records.size())
        return;
    pugi::xml_node holder = m_records[static_cast<size_t>(i)];
    // Kinds 0 and 1 read メディア番号 directly in the record; only kind 2 steps into 写真ファイル情報, and only
    // its first such child is used.
    if (m_formatKind == 2)
        holder = holder.child(kPhotoFileInfo);
    if (!holder)
        return;
    pugi::xml_node medium = holder.child(kMediumNumber);
    if (!medium)
        return;
    int value = -1;
    if (!parseInt(NodeText(medium), value))
        value = -1;
    // Only a number that parses and is above 0 is replaced, e.g. "3" becomes number, while "0", ""
    // and "x" are left alone.
    if (value > 0)
        medium.text().set(number);
}

void FinishPhotoXML(const std::filesystem::path& destination) {
    const PathResolver resolver(destination);
    const auto path = resolver.resolve("PHOTO\\PHOTO.XML");
    if (!path)
        return;
    TPhotoXMLDocument document;
    document.Load(*path);
    const int first = document.FirstPhotoRecord();
    if (first < 0)
        return;
    // Root children between records that are not 写真情報 are skipped by the IsPhotoRecord check.
    for (int i = first; i < document.RecordCount(); ++i)
        if (document.IsPhotoRecord(i))
            document.SetMediumNumber(i, 1);
    // The read-only flag is cleared before writing, since files copied from a disc keep theirs.
    clearReadOnly(*path);
    WriteManagementFile(*path, document);
}

} // namespace veritan
