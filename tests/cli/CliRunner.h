#pragma once
// Runs veritan-cli as a process, as scripts do, and collects its exit code and output.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace veritan::clitest {

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    nlohmann::json json() const { return nlohmann::json::parse(out); }
};

// Arguments are passed as they are (no shell); the environment gets VERITAN_WORK_ROOT = workRoot
// so that runs never touch the user's work folders.
CliResult runCli(const std::vector<std::string>& args, const std::filesystem::path& workRoot);

} // namespace veritan::clitest
