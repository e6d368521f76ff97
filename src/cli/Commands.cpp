#include "Commands.h"

#include "CliOptions.h"
#include "EntityJson.h"

#include "Session.h"

#include "base/ProgramFolders.h"
#include "inspection/InspectData.h"
#include "reading/SetUpRules.h"
#include "standards/OwnerData.h"

#include <cstdlib>
#include <exception>
#include <iostream>

namespace veritan::cli {

namespace fs = std::filesystem;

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

int cmdStandards(const CliOptions& options) {
    Organisation owner = chooseOrganisation(options);
    fs::path folder = deliverableFolder(options);
    TBooks candidates;
    FindCandidateStandards(folder, OwnerDataFolder(owner.ownerType), candidates);
    Json result;
    result["top_management_file"] = TopManagementFileName(folder);
    result["candidates"] = candidatesToJson(candidates);
    std::cout << result.dump(2) << "\n";
    return 0;
}

int cmdRead(const CliOptions& options) {
    readDeliverable(options);
    TInspectData& data = InspectData();
    const TDataInfo& info = data.DataInfo();
    const TConstructionFolder& root = data.ConstructionFolder();
    Json result;
    result["owner_name"] = info.OwnerName;
    Json books = Json::array();
    for (const auto& book : info.Books)
        books.push_back({{"kind", book->Kind}, {"name", book->Name}, {"history", book->History}});
    result["books"] = books;
    result["photo_media"] = info.PhotoMedia;
    result["media_number"] = MediaNumberOf(root.Node);
    result["media_count"] = MediaCountOf(root.Node);
    result["tree"] = entityToJson(root, options.positional.front().empty() ? fs::path() : fs::path(info.DataPath));
    std::cout << result.dump(2) << "\n";
    return 0;
}

int cmdTree(const CliOptions& options) {
    readDeliverable(options);
    std::cout << folderTreeText(InspectData().ConstructionFolder());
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
        if (options.command == "standards")
            return cmdStandards(options);
        if (options.command == "read")
            return cmdRead(options);
        if (options.command == "tree")
            return cmdTree(options);
        throw UsageError("unknown command '" + options.command + "'");
    } catch (const UsageError& e) {
        std::cerr << "veritan-cli: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const ChoiceError& e) {
        std::cerr << e.details.dump(2) << "\n" << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

} // namespace veritan::cli
