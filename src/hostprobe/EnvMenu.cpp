#include "EnvMenu.h"

#include "Text.h"

namespace hostprobe {

std::vector<EnvMenuItem> parseEnvMenu(std::string_view text) {
    auto lines = split(text, '\n', true);
    for (auto& l : lines)
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
    // A last line ending in a line break leaves an empty piece that is not a product line.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::vector<EnvMenuItem> items;
    for (size_t i = 0; i + 2 < lines.size(); i += 3)
        items.push_back({lines[i], trim(lines[i + 1]), trim(lines[i + 2])});
    return items;
}

EnvMenuSelection mergeSelection(const std::vector<EnvMenuItem>& items, const std::vector<size_t>& ticked) {
    EnvMenuSelection s;
    const auto addOnce = [](std::string& to, std::string_view codes) {
        for (char c : codes)
            if (to.find(c) == std::string::npos)
                to += c;
    };
    for (size_t index : ticked) {
        if (index >= items.size())
            continue;
        s.productNames += items[index].name + ";";
        addOnce(s.conditions, items[index].conditions);
        addOnce(s.prerequisites, items[index].prerequisites);
    }
    return s;
}

bool T_EnvMenu::load(const Workstation& ws, const std::string& baseFolder) {
    items_.clear();
    // No folder given is no menu file, not one in whatever the caller's current folder is.
    if (trim(baseFolder).empty())
        return false;
    const auto content = ws.readFile(pathJoin(baseFolder, "EnvMenu.dat"));
    if (!content)
        return false;
    items_ = parseEnvMenu(fromSystem(content->c_str()));
    return true;
}

std::optional<EnvMenuSelection> T_EnvMenu::run(Ui& ui) const {
    std::vector<std::string> names;
    for (const auto& item : items_)
        names.push_back(item.name);
    const auto ticked = ui.envMenu(names);
    if (!ticked || ticked->empty())
        return std::nullopt;
    return mergeSelection(items_, *ticked);
}

} // namespace hostprobe
