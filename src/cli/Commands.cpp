#include "Commands.h"

#include "CliOptions.h"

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

} // namespace

int runCommandLine(int argc, char** argv) {
    try {
        CliOptions options = parseCommandLine(argc, argv, {"owner", "standard", "medium", "program-folder", "entity",
                                                           "into"});
        if (options.command.empty() || options.command == "help" || options.hasFlag("help")) {
            std::cout << kUsage;
            return options.command.empty() && !options.hasFlag("help") ? 2 : 0;
        }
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
