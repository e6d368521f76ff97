/*
 * Implements TSearchEntities: Search walks the entity tree without recursion, testFile decides for
 * each file from its file name and its management information, and informationMatches walks the
 * file's XML node and then its parent's node. Every compared text passes through converted, which
 * upper-cases it when case is ignored. The keyword and file-name text are stored already
 * converted, so SetMatchCase has to be called before SetKeyword and SetFileNameText, or the stored
 * texts and the compared texts disagree.
 */
#include "relations/SearchEntities.h"

#include "base/Text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace veritan {

namespace {

// Upper case for the comparison, by the user's locale and for every script (Greek, Cyrillic, full-width
// Latin...). Pure ASCII text, the bulk of management information, takes a shortcut except in the
// locales whose ASCII letters map differently (Turkish and Azerbaijani dotted i).
bool asciiShortcut() {
    // The static local is initialised once, on first use, so the locale in force at that moment
    // decides the shortcut for the rest of the process.
    static const bool ok = [] {
        const std::string_view language = icu::Locale::getDefault().getLanguage();
        return language != "tr" && language != "az";
    }();
    return ok;
}

std::string upperCased(std::string_view text) {
    // Pure ASCII here means every byte is below 0x80; one UTF-8 multibyte character anywhere sends
    // the whole text through ICU.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && asciiShortcut())
        return toUpperAscii(text);
    // ICU upper-cases the whole text with the default locale's rules, so the result can differ in
    // length from the input.
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toUpper(icu::Locale::getDefault());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// A text element has exactly one child, and that child is PCDATA or CDATA; an element with text
// plus a sub-element, or with a comment beside its text, counts as a container and is descended
// instead.
bool isTextElement(pugi::xml_node node) {
    const pugi::xml_node child = node.first_child();
    return node.type() == pugi::node_element && child && !child.next_sibling() &&
           (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata);
}

} // namespace

std::string TSearchEntities::converted(const std::string& text) const {
    return m_ignoreCase ? upperCased(text) : text;
}

void TSearchEntities::SetKeyword(const std::string& keyword) {
    m_keyword = converted(keyword);
}

void TSearchEntities::SetFileNameText(const std::string& text) {
    m_fileNameText = converted(text);
}

std::string FileNameOf(const TEdlFile& file) {
    // Either separator ends a component: "a\b/c.pdf" gives "c.pdf", and a name without a separator
    // is returned whole.
    const size_t cut = file.Name.find_last_of("\\/");
    return cut == std::string::npos ? file.Name : file.Name.substr(cut + 1);
}

// Two passes: the file's own node first, then its parent's node with the file-key element names
// skipped at every depth.
bool TSearchEntities::informationMatches(const TEdlFile& file, const std::string& elementName) const {
    // Depth first through an element, each element before its own children, without recursion; the
    // skipped names keep a document's search away from the entries of sibling files.
    auto find = [&](pugi::xml_node start, const std::vector<std::string>* skipped) {
        std::vector<pugi::xml_node> next{start};
        while (!next.empty()) {
            const pugi::xml_node node = next.back();
            next.pop_back();
            if (node.type() != pugi::node_element)
                continue;
            // A text element's text never has its children searched; the element name is compared
            // unconverted, only the text is converted.
            if (isTextElement(node)) {
                const std::string text = converted(node.first_child().value());
                if (elementName.empty() ? text.find(m_keyword) != std::string::npos
                                        : (elementName == node.name() && text == m_keyword))
                    return true;
                continue;
            }
            std::vector<pugi::xml_node> children;
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                if (skipped && std::find(skipped->begin(), skipped->end(), child.name()) != skipped->end())
                    continue;
                children.push_back(child);
            }
            // Children are pushed in reverse so that the first child is popped next, keeping
            // document order.
            next.insert(next.end(), children.rbegin(), children.rend());
        }
        return false;
    };

    if (find(file.Node, nullptr))
        return true;
    // Without a parent node only the file's own node is searched.
    if (!file.Parent || !file.Parent->Node)
        return false;
    // Empty keys are left out so that unnamed children are not skipped.
    std::vector<std::string> fileKeys;
    if (const TEdlFolder* folder = FolderOf(&file))
        for (const auto& key : folder->Property.FileKeyInfos)
            if (!key->Key.empty())
                fileKeys.push_back(key->Key);
    return find(file.Parent->Node, &fileKeys);
}

// With keyword only, the information must match; with name text only, the name must match; with
// both, both must match. A file without a node can match only a name-only search. Neither text set
// gives false.
bool TSearchEntities::testFile(const TEdlFile& file, const std::string& elementName) const {
    const bool hasKeyword = !m_keyword.empty();
    const bool hasName = !m_fileNameText.empty();
    bool nameMatches = false;
    if (hasName) {
        const std::string name = converted(FileNameOf(file));
        nameMatches =
            m_exactFileName ? name == m_fileNameText : name.find(m_fileNameText) != std::string::npos;
    }
    if (file.Node) {
        const bool information = hasKeyword && informationMatches(file, elementName);
        if (hasKeyword && information && !hasName)
            return true;
        return hasName && nameMatches && (!hasKeyword || information);
    }
    return hasName && nameMatches && !hasKeyword;
}

// Each popped node's files are tested before any of its child nodes, so results are depth-first in
// child order. Child nodes are always pushed with levels true, so allLevels false limits only the
// first level to documents.
void TSearchEntities::Search(const TCustomEntityNode& node, const std::string& elementName, bool allLevels) {
    // Each pending item is a node to search and whether it is searched at all levels.
    std::vector<std::pair<const TCustomEntityNode*, bool>> pending{{&node, allLevels}};
    while (!pending.empty()) {
        const auto [current, levels] = pending.back();
        pending.pop_back();
        for (const auto& child : current->Children)
            if (TEdlFile* file = asFile(child.get()); file && testFile(*file, elementName))
                m_results.push_back(file);
        std::vector<const TCustomEntityNode*> nested;
        for (const auto& child : current->Children) {
            const TCustomEntityNode* sub = asNode(child.get());
            if (!sub)
                continue;
            if (asDocument(sub) || (levels && (asFolder(sub) || asBinder(sub))))
                nested.push_back(sub);
        }
        for (auto it = nested.rbegin(); it != nested.rend(); ++it)
            pending.emplace_back(*it, true);
    }
}

} // namespace veritan
