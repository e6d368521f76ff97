/*
 * Reads ordering-organisation data and settles which standard applies. ListOwnerDatas scans the
 * owner-data folder. TSTDNavigator maps a standard code to its folder through one organisation's
 * data file. TDTDNavigator proposes codes from the DTD found in a data folder. ChooseStandard
 * picks one of those candidates, preferring one already applied and otherwise asking the dialog.
 * Each navigator keeps its loaded XML in m_file, so LoadOwnerData must succeed before the other
 * calls give results.
 */
#include "standards/OwnerData.h"

#include "base/FileUtil.h"
#include "base/PathResolver.h"
#include "base/ProgramFolders.h"
#include "base/Text.h"
#include "standards/DataFiles.h"
#include "standards/FolderProperty.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace veritan {

namespace {

pugi::xml_node nthElementChild(pugi::xml_node parent, std::size_t n) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && n-- == 0)
            return child;
    return {};
}

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Empty items are kept: "1,,2" gives "1", "", "2", and "" gives one empty item.
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

// Names of the entries of a folder, in name order; files or folders only.
std::vector<std::string> sortedNames(const std::string& folder, bool folders) {
    std::vector<std::string> names;
    std::error_code ec;
    // A listing error ends the walk with what was read so far, and entries whose type cannot be
    // read are skipped.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (folders ? it->is_directory(typeEc) : it->is_regular_file(typeEc))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool hasDtdExtension(const std::string& name) {
    // The name must be longer than the extension: "a.dtd" matches, ".dtd" alone does not.
    return name.size() > 4 && equalsIgnoreCaseAscii(std::string_view(name).substr(name.size() - 4), ".DTD");
}

} // namespace

TOwnerDatas ListOwnerDatas(const std::string& ownerDatFolder) {
    const std::string base = withTrailingDelimiter(ownerDatFolder);
    TOwnerDatas result;
    for (const std::string& sub : sortedNames(base, true)) {
        const std::string folder = base + sub + "/";
        const std::string path = locateDataFile(folder, kOwnerDataFileName);
        if (!fileExists(path))
            continue;
        const auto file = loadXmlFile(path);
        const pugi::xml_node info = nthElementChild(file->documentElement(), 0);
        auto owner = std::make_unique<TOwnerData>();
        owner->Name = ChildText(info, "Name");
        // The default -1 becomes 255 after the byte cast.
        owner->OwnerType = static_cast<std::uint8_t>(ChildInt(info, "OwnerType", -1));
        owner->SortIndex = ChildInt(info, "SortIndex", -1);
        result.push_back(std::move(owner));
    }
    // The stable sort keeps name order among equal SortIndex values, so entries without one (-1)
    // come first.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a->SortIndex < b->SortIndex; });
    return result;
}

TOwnerDatas ListOwnerDatas() {
    return ListOwnerDatas(OwnerDataFolder(0).string());
}

// --- TSTDNavigator

void TSTDNavigator::LoadOwnerData(const std::string& ownerFolder) {
    // The old file is dropped first, so a failed load leaves no data rather than the previous
    // organisation's.
    m_file.reset();
    m_ownerFolder = withTrailingDelimiter(ownerFolder);
    m_file = loadXmlFile(locateDataFile(m_ownerFolder, kOwnerDataFileName));
}

std::string TSTDNavigator::StandardFolder(std::uint8_t kind) const {
    if (!m_file)
        return {};
    std::string relative;
    bool listed = false;
    for (pugi::xml_node entry : m_file->documentElement().child("STD").children())
        if (entry.type() == pugi::node_element && AttrInt(entry, "Attr", -1) == kind) {
            relative = NodeText(entry);
            listed = true;
        }
    if (!listed)
        return {};
    // The folder is written with '\' between names; it may differ in case from the folder on disc,
    // and it never leads out of the organisation folder.
    PathResolver resolver(m_ownerFolder);
    // When the resolver finds no match, nativePath joins the names, and an empty result means no
    // folder.
    if (auto found = resolver.resolve(relative + "\\"))
        return withTrailingDelimiter(found->string());
    const std::filesystem::path plain = nativePath(m_ownerFolder, relative);
    if (plain.empty())
        return {};
    return withTrailingDelimiter(plain.string());
}

std::string TSTDNavigator::OwnerName() const {
    if (!m_file)
        return {};
    return ChildText(m_file->documentElement().child("Info"), "Name");
}

// --- TDTDNavigator

void TDTDNavigator::LoadOwnerData(const std::string& path) {
    m_file.reset();
    m_file = loadXmlFile(path);
}

void TDTDNavigator::FindStandards(const std::string& folder, std::uint8_t parentKind) {
    m_books.Clear();
    // The list always starts with one code-0 book. With no DTD, no data or no matching entry, that
    // single book is the result.
    m_books.Add().Kind = 0;

    std::string dtd;
    for (const std::string& name : sortedNames(folder, false))
        if (hasDtdExtension(name)) {
            dtd = name;
            break;
        }
    if (dtd.empty() || !m_file)
        return;

    const PathResolver resolver(folder);
    // The DTD entries are the root's second element child. Only the first .DTD file in name order
    // is considered, and its name must match an entry's text exactly.
    const pugi::xml_node list = nthElementChild(m_file->documentElement(), 1);
    for (pugi::xml_node entry = list.first_child(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element || NodeText(entry) != dtd)
            continue;

        bool byParent = false;
        if (const std::string parents = AttrText(entry, "ParentAttrs"); !parents.empty()) {
            for (const std::string& item : splitAtCommas(parents)) {
                int code = 0;
                // A ParentAttrs item that is not an integer aborts the whole search with
                // EConvertError.
                if (!parseInt(item, code))
                    throw EConvertError("'" + item + "' は有効な整数値ではありません。(" + dtd +
                                        " の ParentAttrs)");
                // Only the low byte is compared: 259 matches parent code 3.
                if (static_cast<std::uint8_t>(code & 0xFF) == parentKind)
                    byParent = true;
            }
            if (!byParent)
                continue;
        }

        bool bySearch = false;
        if (const std::string files = AttrText(entry, "SearchAttrs"); !files.empty()) {
            // The entry applies when any file named in SearchAttrs exists in the data folder.
            // Empty items are ignored.
            for (const std::string& item : splitAtCommas(files))
                if (!item.empty() && resolver.fileExists(item)) {
                    bySearch = true;
                    break;
                }
            if (!bySearch)
                continue;
        }

        // The first match overwrites the code-0 placeholder, and later matches append.
        if (m_books.Items(0).Kind != 0)
            m_books.Add();
        m_books.Items(m_books.Count() - 1).Kind = static_cast<std::uint8_t>(AttrInt(entry, "Attr", -1));

        // A match by parent (unless BelongMultiParentAttrs is 0) or by search file ends the
        // search. An entry with neither list lets further entries add candidates.
        if ((byParent && AttrInt(entry, "BelongMultiParentAttrs", 1) != 0) || bySearch)
            break;
    }
}

// --- choosing among candidates

TBook ChooseStandard(TBooks& candidates, const TBooks& applied, const std::string& ownerFolder,
                     const TSelectBookDialog& dialog) {
    if (candidates.Count() == 0)
        throw VeritanError("適用要領基準の候補がありません。");
    // A single candidate is returned without looking at the applied books or the dialog.
    if (candidates.Count() == 1)
        return candidates.Items(0);

    const TBook* remembered = nullptr;
    // A candidate whose code is already applied is taken without asking, the last such one if
    // several are.
    for (const auto& candidate : candidates)
        if (applied.FindByKind(candidate->Kind))
            remembered = candidate.get();
    if (remembered)
        return *remembered;
    if (!dialog)
        return candidates.Items(0);

    TSTDNavigator navigator;
    navigator.LoadOwnerData(ownerFolder);
    for (const auto& candidate : candidates) {
        if (candidate->Kind == 0)
            continue;
        const std::string folder = navigator.StandardFolder(candidate->Kind);
        if (folder.empty())
            continue; // not listed for this organisation: shown without a name
        const TStandardTitle title = ReadStandardTitle(locateDataFile(folder, kFolderPropertyFileName));
        // Names are written into the caller's candidates, so they keep them after the call.
        candidate->Name = title.Name;
        candidate->History = title.History;
    }
    const std::size_t chosen = dialog(candidates);
    // An index at or past the count, such as 3 for three candidates, throws rather than reading
    // outside the list.
    if (chosen >= candidates.Count())
        throw VeritanError("選択された適用要領基準がありません。");
    return candidates.Items(chosen);
}

} // namespace veritan
