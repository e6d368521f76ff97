#pragma once
// Command line of veritan-cli: one subcommand, positional arguments and options.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace veritan::cli {

// Wrong usage: reported on stderr with exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CliOptions {
    std::string command;
    std::vector<std::string> positional;
    // Options in the order given; repeated options keep every value.
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> flags;

    bool hasFlag(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const; // last value given
    std::vector<std::string> values(const std::string& name) const;  // every value, in order
    int intValue(const std::string& name, int defaultValue) const;   // UsageError when not an integer
    // UsageError naming the first flag that is not among known, so a mistyped switch is never ignored.
    void checkFlags(const std::vector<std::string>& known) const;
};

// Options that take a value; everything else starting with "--" is a flag.
CliOptions parseCommandLine(int argc, char** argv, const std::vector<std::string>& valueOptions);

} // namespace veritan::cli
