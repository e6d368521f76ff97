#pragma once
// What the set-up wizard decides, decided from the command line, and the read that follows.

#include "CliOptions.h"
#include "EntityJson.h"

#include "standards/Books.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace veritan::cli {

// A failure the user can act on; exit code 1 with the message.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A choice the command line left open (several standards fit): exit code 2, details as JSON on stderr.
class ChoiceError : public std::runtime_error {
public:
    ChoiceError(std::string message, Json details)
        : std::runtime_error(std::move(message)), details(std::move(details)) {}
    Json details;
};

struct Organisation {
    std::string name;
    std::uint8_t ownerType = 0;
};

// --owner N, or the first organisation in SortIndex order.
Organisation chooseOrganisation(const CliOptions& options);

// The deliverable folder of the first positional argument; must hold a readable top management file.
std::filesystem::path deliverableFolder(const CliOptions& options);

// The candidates of the wizard's standard page as JSON.
Json candidatesToJson(const TBooks& candidates);

// --standard CODE, or the wizard's rule (the only candidate).
TBook chooseStandard(const CliOptions& options, const std::filesystem::path& folder,
                     const Organisation& owner);

// The standard of a sub-folder whose type declaration fits several, as the window chooses it without
// asking: the last candidate already applied to the deliverable, else the first.
TBook chooseSubFolderStandard(const TBooks& candidates);

// Runs the whole reading sequence into the process's inspection data; further media come from --medium.
// Returns the data roots of the media read, first medium first.
std::vector<std::filesystem::path> readDeliverable(const CliOptions& options);

} // namespace veritan::cli
