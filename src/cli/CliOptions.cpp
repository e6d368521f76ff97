/*
 * Turns argv into a CliOptions and answers lookups on it. The first word that is not an option
 * becomes the command, later such words become positional arguments, and each "--name" word
 * becomes either a flag or, when its name is in valueOptions, a name–value pair. The lookups only
 * read those lists: value returns the last repeat of an option, values returns every repeat in
 * order. intValue and checkFlags turn bad input into UsageError, so it ends as a usage failure.
 */
#include "CliOptions.h"

#include <algorithm>
#include <charconv>

namespace veritan::cli {

bool CliOptions::hasFlag(const std::string& name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

// The loop scans every pair and overwrites as it goes, so "--owner 1 --owner 2" yields "2".
std::optional<std::string> CliOptions::value(const std::string& name) const {
    std::optional<std::string> result;
    for (const auto& [key, v] : options)
        if (key == name)
            result = v;
    return result;
}

std::vector<std::string> CliOptions::values(const std::string& name) const {
    std::vector<std::string> result;
    for (const auto& [key, v] : options)
        if (key == name)
            result.push_back(v);
    return result;
}

int CliOptions::intValue(const std::string& name, int defaultValue) const {
    auto text = value(name);
    if (!text)
        return defaultValue;
    int result = 0;
    // from_chars must consume the whole text. "12x" stops early and an empty value fails outright,
    // so both raise UsageError instead of giving a partial number.
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), result);
    if (ec != std::errc() || end != text->data() + text->size())
        throw UsageError("--" + name + " needs an integer, got '" + *text + "'");
    return result;
}

// Names that take a value never reach flags, so only unknown or misspelt switches can fail here.
void CliOptions::checkFlags(const std::vector<std::string>& known) const {
    for (const auto& flag : flags)
        if (std::find(known.begin(), known.end(), flag) == known.end())
            throw UsageError(command + ": unknown option --" + flag);
}

CliOptions parseCommandLine(int argc, char** argv, const std::vector<std::string>& valueOptions) {
    CliOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "--" or a single-dash word is not treated as an option and falls through to
        // command or positional.
        if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            std::string name = arg.substr(2);
            std::optional<std::string> inlineValue;
            // The split is at the first '=', so "--set=a=1" gives the name "set" and the value
            // "a=1".
            if (auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            bool takesValue = std::find(valueOptions.begin(), valueOptions.end(), name) != valueOptions.end();
            if (takesValue) {
                if (inlineValue) {
                    o.options.emplace_back(name, *inlineValue);
                } else {
                    if (i + 1 >= argc)
                        throw UsageError("--" + name + " needs a value");
                    // The next word is taken as the value even if it looks like an option: "--into
                    // --help" makes "--help" the value of into.
                    o.options.emplace_back(name, argv[++i]);
                }
            } else {
                if (inlineValue)
                    throw UsageError("--" + name + " takes no value");
                o.flags.push_back(name);
            }
        } else if (o.command.empty()) {
            o.command = arg;
        } else {
            o.positional.push_back(arg);
        }
    }
    return o;
}

} // namespace veritan::cli
