/*
 * Reads FolderProperty.XML with pugixml. Each element child of the root becomes one
 * TFolderProperty, filled by readEntry from its NAME attribute and child values, and
 * readKeyInfoList reads both key-info lists. The root's Name and History attributes name the
 * standard. ReadStandardTitle parses the same file but keeps only those two attributes and the
 * first entry's XMLName.
 */
#include "standards/FolderProperty.h"

#include "base/Xml.h"

namespace veritan {

namespace {

// The element children of a node: comments or stray text between entries make no entries.
template <class Fn> void forEachElement(pugi::xml_node parent, Fn&& fn) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            fn(child);
}

void readKeyInfoList(pugi::xml_node list, TEntryKeyInfoList& into) {
    forEachElement(list, [&](pugi::xml_node item) {
        TEntryKeyInfo& info = into.Add();
        info.Key = ChildText(item, "Key");
        info.NameKey = ChildText(item, "NameKey");
        info.JPNNameKey = ChildText(item, "JPNNameKey");
        // Visible defaults to true, so an item without that child is shown.
        info.Visible = ChildBool(item, "Visible", true);
    });
}

std::unique_ptr<TFolderProperty> readEntry(pugi::xml_node entry) {
    auto property = std::make_unique<TFolderProperty>();
    property->Name = AttrText(entry, "NAME");
    if (pugi::xml_node list = entry.child("FolderKeyInfoList"))
        readKeyInfoList(list, property->FolderKeyInfos);
    if (pugi::xml_node doc = entry.child("DocKeyInfo")) {
        property->DocKeyInfo.Key = ChildText(doc, "Key");
        property->DocKeyInfo.NameKey = ChildText(doc, "NameKey");
    }
    if (pugi::xml_node list = entry.child("FileKeyInfoList"))
        readKeyInfoList(list, property->FileKeyInfos);
    // Each element child of Column adds one caption, in document order.
    if (pugi::xml_node columns = entry.child("Column"))
        forEachElement(columns,
                       [&](pugi::xml_node caption) { property->Columns.push_back(NodeText(caption)); });
    // The cast narrows to a byte: a value of 300 becomes 44.
    property->ViewType = static_cast<std::uint8_t>(ChildInt(entry, "ViewType", 0));
    property->XMLName = ChildText(entry, "XMLName");
    property->Attr = ChildText(entry, "Attr");
    property->ReaderType = static_cast<std::uint8_t>(ChildInt(entry, "ReaderType", 0));
    property->StructureType = static_cast<std::uint8_t>(ChildInt(entry, "StructureType", 0));
    property->UseRelation = ChildBool(entry, "UseRelation", false);
    return property;
}

} // namespace

void TFolderProperties::LoadFromFile(const std::string& path) {
    // Name and History are cleared too, so a load that throws leaves them empty along with the
    // list.
    Clear();
    Name.clear();
    History.clear();
    const auto file = loadXmlFile(path);
    const pugi::xml_node root = file->documentElement();

    // Build aside so that a failure leaves the list empty rather than half read.
    TFolderProperties loaded;
    forEachElement(root, [&](pugi::xml_node entry) { loaded.Add(readEntry(entry)); });
    // The items move in only after every entry has been read, and the titles are set last.
    m_items = std::move(loaded.m_items);
    Name = AttrText(root, "Name");
    History = AttrText(root, "History");
}

TStandardTitle ReadStandardTitle(const std::string& path) {
    const auto file = loadXmlFile(path);
    const pugi::xml_node root = file->documentElement();
    TStandardTitle title;
    title.Name = AttrText(root, "Name");
    title.History = AttrText(root, "History");
    // Only the first element child is examined. Comments before it are skipped, and a root with no
    // element children leaves FirstXMLName empty.
    for (pugi::xml_node entry = root.first_child(); entry; entry = entry.next_sibling())
        if (entry.type() == pugi::node_element) {
            title.FirstXMLName = ChildText(entry, "XMLName");
            break;
        }
    return title;
}

} // namespace veritan
