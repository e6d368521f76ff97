// Management files from a disc: any bytes must load or be refused with XmlLoadError, and the value
// helpers must walk whatever loaded.

#include "base/Xml.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace veritan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        detectXmlEncoding(bytes, "FUZZ.XML");
    } catch (const VeritanError&) {
    }
    std::unique_ptr<XmlFile> file;
    try {
        file = loadXmlString(bytes, "FUZZ.XML");
    } catch (const XmlLoadError& e) {
        // The position must lie in the file: no further than its end, on one of its lines (a line
        // break has a 0x0A byte in every encoding read).
        const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
        if (e.offset() > size || e.line() < 1 || e.line() > lines || e.column() < 1)
            std::abort();
        return 0;
    } catch (const VeritanError&) {
        return 0;
    }
    const pugi::xml_node root = file->documentElement();
    FindNodeDeep(root, "工事番号");
    FindNodeDeep(root, "ファイル名");
    // Every element, iteratively: a deep file must not exhaust the stack here either.
    std::vector<pugi::xml_node> pending{root};
    while (!pending.empty()) {
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        NodeText(node);
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            AttrText(node, a.name());
            AttrInt(node, a.name(), -1);
            AttrBool(node, a.name());
        }
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            ChildText(node, child.name());
            ChildInt(node, child.name(), -1);
            ChildBool(node, child.name());
            pending.push_back(child);
        }
    }
    return 0;
}
