#pragma once
// The product menu: "EnvMenu.dat" in the base folder, three lines per product (name, condition codes,
// prerequisite codes), and the merge of the products the user ticks.
#include "Ui.h"
#include "Workstation.h"

#include <string>
#include <vector>

namespace hostprobe {

struct EnvMenuItem {
    std::string name, conditions, prerequisites;
};

struct EnvMenuSelection {
    std::string productNames; // each name followed by ";"
    std::string conditions;   // each code once, in order of first appearance
    std::string prerequisites;
};

std::vector<EnvMenuItem> parseEnvMenu(std::string_view text);
EnvMenuSelection mergeSelection(const std::vector<EnvMenuItem>& items, const std::vector<size_t>& ticked);

class T_EnvMenu {
public:
    // Reads "EnvMenu.dat" from the base folder (in the system code page); false when it does not exist.
    bool load(const Workstation& ws, const std::string& baseFolder);
    // Shows the menu; the merged selection, or nullopt when the user closed it without starting.
    std::optional<EnvMenuSelection> run(Ui& ui) const;
    const std::vector<EnvMenuItem>& items() const { return items_; }

private:
    std::vector<EnvMenuItem> items_;
};

} // namespace hostprobe
