#pragma once
// The subcommands of veritan-cli. Each prints JSON (or text) on stdout and returns the exit code:
// 0 success, 2 usage or choice errors, 1 any other failure (with a message on stderr).

#include <iosfwd>

namespace veritan::cli {

int runCommandLine(int argc, char** argv);

} // namespace veritan::cli
