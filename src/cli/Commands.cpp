#include "Commands.h"

#include "CliOptions.h"
#include "EntityJson.h"

#include "base/ProgramFolders.h"
#include "standards/OwnerData.h"

#include <cstdlib>
#include <exception>
#include <iostream>

namespace veritan::cli {

namespace {

const char* const kUsage =
    "usage: veritan-cli COMMAND [ARGS] [OPTIONS]\n"
    "commands:\n"
    "  owners                      list the ordering organisations\n"
    "  standards DIR               the top management file and candidate standards of a deliverable\n"
    "  read DIR                    read a deliverable and print its entity tree as JSON\n"
    "  tree DIR                    the folder tree as indented text\n"
    "  info DIR --entity PATH      the management information of one entity\n"
    "  merge DIR --into PARENT     merge all media into one dated folder\n"
    "common options: --owner N, --standard CODE, --medium DIR (repeatable), --program-folder DIR\n";

void applyCommonOptions(const CliOptions& options) {
    if (auto folder = options.value("program-folder")) {
        if (!std::filesystem::is_directory(*folder))
            throw UsageError("--program-folder: '" + *folder + "' is not a folder");
        ::setenv("VERITAN_PROGRAM_FOLDER", std::filesystem::absolute(*folder).c_str(), 1);
    }
}

int cmdOwners(const CliOptions&) {
    Json list = Json::array();
    for (const auto& owner : ListOwnerDatas(ProgramFolder() / "OwnerDat"))
        list.push_back({{"name", owner->Name}, {"owner_type", owner->OwnerType}, {"sort_index", owner->SortIndex}});
    std::cout << list.dump(2) << "\n";
    return 0;
}

} // namespace

int runCommandLine(int argc, char** argv) {
    try {
        CliOptions options = parseCommandLine(argc, argv, {"owner", "standard", "medium", "program-folder", "entity",
                                                           "into"});
        if (options.command.empty() || options.command == "help" || options.hasFlag("help")) {
            std::cout << kUsage;
            return options.command.empty() && !options.hasFlag("help") ? 2 : 0;
        }
        applyCommonOptions(options);
        if (options.command == "owners")
            return cmdOwners(options);
        throw UsageError("unknown command '" + options.command + "'");
    } catch (const UsageError& e) {
        std::cerr << "veritan-cli: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

} // namespace veritan::cli
