/*
 * Starts the command-line program as a child process with posix_spawn and sends its standard
 * output and error to two files in the work root. It waits for the child to end, then reads both
 * files back into a CliResult. Nothing passes through a shell, and no pipe is used, so a child
 * that writes a lot cannot block on a full buffer.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace veritan::clitest {

namespace {
// Reads the whole file as raw bytes with no newline translation. A file that cannot be opened
// gives an empty string.
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

CliResult runCli(const std::vector<std::string>& args, const std::filesystem::path& workRoot) {
    namespace fs = std::filesystem;
    fs::create_directories(workRoot);
    const fs::path outFile = workRoot / "cli.out";
    const fs::path errFile = workRoot / "cli.err";

    // The program path goes first, as argv[0], and posix_spawn also uses it as the file to run.
    // argStore must outlive argv, because argv only points into its strings.
    std::vector<std::string> argStore{VERITAN_CLI};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    // Any VERITAN_WORK_ROOT the test process already has is dropped, so the one appended below is
    // the only one the child sees.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VERITAN_WORK_ROOT=", 0) != 0)
            envStore.emplace_back(*e);
    envStore.push_back("VERITAN_WORK_ROOT=" + workRoot.string());
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    CliResult result;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
        // If the spawn itself fails, exitCode keeps its default of -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = slurp(outFile);
    result.err = slurp(errFile);
    return result;
}

} // namespace veritan::clitest
