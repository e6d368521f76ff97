// Progress on a terminal, silence elsewhere, and the stop on Ctrl+C that leaves nothing behind.

#include "Progress.h"
#include "CliRunner.h"

#include "base/ProgramFolders.h"
#include "base/TempDir.h"
#include "delivgen/Generator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace veritan;
using namespace veritan::cli;
using veritan::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// What a TerminalProgress wrote, through a memory stream.
class Drawn {
public:
    Drawn() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~Drawn() {
        std::fclose(m_file);
        std::free(m_buffer);
    }
    std::FILE* file() { return m_file; }
    std::string text() {
        std::fflush(m_file);
        return std::string(m_buffer, m_size);
    }

private:
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_file;
};

// The lines as a terminal would show them one after another: the text between a carriage return and
// the erase-to-end-of-line that follows it.
std::vector<std::string> drawnLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = text.find('\r', at)) != std::string::npos) {
        const std::size_t end = text.find("\033[K", at);
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    return lines;
}

int displayColumns(const std::string& text) {
    int columns = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            columns += c >= 0xE0 ? 2 : 1;
    return columns;
}

bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

} // namespace

TEST(TerminalProgress, DrawsOneLineInPlaceAndErasesItAtTheEnd) {
    struct Case {
        const char* name;
        long total;
        std::vector<std::pair<long, std::string>> steps;
        std::vector<std::string> lines; // as drawn, the erasing at the end last
    } cases[] = {
        {"counted steps: the start and the last step always, steps between only after the interval",
         4,
         {{1, "PHOTO"}, {2, "DRAWING"}, {4, "MEET"}, {4, "OTHRS"}},
         {"読み込み中  0/4 (0%)", "読み込み中  4/4 (100%)  MEET", ""}},
        {"unknown total", 0, {}, {"読み込み中", ""}},
        {"more steps than announced are shown as the total",
         2,
         {{3, "X"}},
         {"読み込み中  0/2 (0%)", "読み込み中  2/2 (100%)  X", ""}},
    };
    for (const auto& c : cases) {
        Drawn out;
        TerminalProgress reporter(out.file(), 80, 60 * 60 * 1000);
        reporter.start("読み込み中", c.total);
        for (const auto& [done, item] : c.steps)
            reporter.update(done, item);
        reporter.finish();
        EXPECT_EQ(drawnLines(out.text()), c.lines) << c.name;
    }

    // With no interval every step is drawn.
    Drawn out;
    TerminalProgress reporter(out.file(), 80, 0);
    reporter.start("結合中", 3);
    reporter.update(1, "A");
    reporter.update(2, "B");
    EXPECT_EQ(drawnLines(out.text()).back(), "結合中  2/3 (66%)  B");
    // A phase that drew nothing erases nothing.
    Drawn none;
    TerminalProgress idle(none.file(), 80);
    idle.finish();
    EXPECT_EQ(none.text(), "");
}

TEST(TerminalProgress, ALongLineIsCutToTheTerminalOnACharacterBoundary) {
    for (int columns : {20, 21, 33, 80}) {
        Drawn out;
        TerminalProgress reporter(out.file(), columns, 0);
        reporter.start("読み込み中", 20000);
        reporter.update(12345,
                        "工事写真（PHOTO）／写真ファイル情報の非常に長いフォルダ名 PHOTO\\PIC\\P0012345.JPG");
        for (const std::string& line : drawnLines(out.text())) {
            EXPECT_LE(displayColumns(line), columns - 1) << columns << ": " << line;
            EXPECT_TRUE(validUtf8(line)) << columns;
        }
    }
}

TEST(Interrupt, EveryProgressReportIsAStopPoint) {
    Drawn out;
    TerminalProgress reporter(out.file(), 80, 0);
    setProgressForTesting(&reporter);
    progress().start("読み込み中", 2);
    setInterruptRequestedForTesting(true);
    EXPECT_THROW(progress().update(1, "PHOTO"), Interrupted);
    EXPECT_THROW(progress().start("結合中", 2), Interrupted);
    EXPECT_THROW(checkInterrupted(), Interrupted);
    progress().finish(); // erasing the line never throws: it runs while the interrupt unwinds
    setInterruptRequestedForTesting(false);
    EXPECT_NO_THROW(progress().update(2, "PHOTO"));
    setProgressForTesting(nullptr);
}

// ---- whole processes ----------------------------------------------------------------------------------

namespace {

struct PtyRun {
    int exitCode = -1;
    std::string terminal; // what the command wrote on its terminal (standard error)
    bool signalled = false;
};

// Runs veritan-cli with standard error on a pseudo-terminal and standard output in a file. With
// interrupt, sends SIGINT as soon as the first progress line shows a count.
PtyRun runOnTerminal(const std::vector<std::string>& args, const fs::path& workRoot, bool interrupt) {
    fs::create_directories(workRoot);
    const fs::path outFile = workRoot / "cli.out";
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::setenv("VERITAN_WORK_ROOT", workRoot.c_str(), 1);
        std::vector<std::string> store{VERITAN_CLI};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    PtyRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // the command has closed its terminal
        run.terminal.append(buffer, static_cast<std::size_t>(n));
        if (interrupt && !run.signalled && run.terminal.find('%') != std::string::npos) {
            ::kill(pid, SIGINT);
            run.signalled = true;
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

bool anyWorkFolder(const fs::path& workRoot) {
    for (const auto& entry : fs::directory_iterator(workRoot))
        if (entry.path().filename().string().rfind("InspWork", 0) == 0)
            return true;
    return false;
}

// A deliverable large enough that reading or merging it takes a while: many tiny photographs.
const fs::path& largeDeliverable() {
    static TempDir dir;
    static const fs::path root = [] {
        gen::GenOptions options;
        options.photos = 20000;
        options.photoWidth = 8;
        options.photoHeight = 8;
        options.outDir = dir.path() / "large";
        gen::generateDeliverable(options);
        return options.outDir;
    }();
    return root;
}

const fs::path kSample = fs::path(VERITAN_SOURCE_DIR) / "samples" / "construction";

} // namespace

TEST(CliProgress, ShownOnATerminalAndNeverInAPipe) {
    TempDir dir;
    const PtyRun terminal = runOnTerminal({"read", kSample.string()}, dir.path() / "tty", false);
    EXPECT_EQ(terminal.exitCode, 0) << terminal.terminal;
    EXPECT_NE(terminal.terminal.find("読み込み中"), std::string::npos) << terminal.terminal;
    // The line is erased at the end: a prompt or message after it starts on a clean line.
    const std::size_t last = terminal.terminal.rfind("\033[K");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(terminal.terminal.substr(last - 1, 4), "\r\033[K");

    // The same command in a pipe, as a script runs it: nothing on standard error, the same output.
    const auto piped = clitest::runCli({"read", kSample.string()}, dir.path() / "pipe");
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "");
    std::ifstream ttyOut(dir.path() / "tty" / "cli.out");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ttyOut), {}), piped.out);
}

TEST(CliInterrupt, CtrlCStopsAReadOrAMergeLeavingNothing) {
    const fs::path& large = largeDeliverable();
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"read", {"read", large.string()}},
        {"merge", {"merge", large.string(), "--into", (dir.path() / "merged").string()}},
    };
    fs::create_directories(dir.path() / "merged");
    for (const auto& c : cases) {
        const fs::path workRoot = dir.path() / c.name;
        const PtyRun run = runOnTerminal(c.args, workRoot, true);
        ASSERT_TRUE(run.signalled) << c.name << ": no progress was shown\n" << run.terminal;
        EXPECT_EQ(run.exitCode, 130) << c.name << "\n" << run.terminal;
        EXPECT_NE(run.terminal.find("中断しました。"), std::string::npos) << c.name;
        EXPECT_FALSE(anyWorkFolder(workRoot)) << c.name;
        EXPECT_TRUE(fs::is_empty(dir.path() / "merged")) << c.name << ": a half merged copy was left";
    }
}

// Work that reports no progress for a long time is ended by the watcher, which still removes the work
// folder and what the command registered.
TEST(CliInterrupt, WorkThatDoesNotStopInTimeIsEndedCleanly) {
    TempDir dir;
    const fs::path workRoot = dir.path() / "root";
    const fs::path copy = dir.path() / "copy being made";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open("/dev/null", O_WRONLY), 2); // the watcher's message is not the test's output
        setWorkRootForTesting(workRoot);
        installInterruptHandling();
        fs::create_directories(WorkFolder());
        fs::create_directories(copy);
        onInterrupt([copy] {
            std::error_code ec;
            fs::remove_all(copy, ec);
        });
        std::ofstream(dir.path() / "ready").put('x');
        for (;;)
            ::pause(); // never reaches a progress report
    }
    while (!fs::exists(dir.path() / "ready"))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(anyWorkFolder(workRoot));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_FALSE(anyWorkFolder(workRoot));
    EXPECT_FALSE(fs::exists(copy));
}
