/*
 * Implements the reporter chosen once per process and the interrupt machinery behind it.
 * Progress::start and update check the interrupt flag before forwarding to the virtual hooks, so
 * each of those reports can throw Interrupted; finish does not check. On POSIX a signal handler
 * sets an atomic flag and writes a byte to a self-pipe; a detached watcher thread blocks on that
 * pipe, then gives the command a grace period to call commandEnded, and otherwise runs the
 * registered clean-up, releases the work folder and exits with 130. On Windows SIGINT only sets
 * the flag.
 */
#include "Progress.h"

#include "base/ProgramFolders.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace veritan::cli {

namespace {

// A steady clock, so changes to the wall clock do not disturb redraw intervals or the watcher's
// deadline.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Display columns of a UTF-8 text on a terminal: the CJK characters of our messages (three-byte
// sequences) take two columns, everything else one.
int columnsOf(unsigned char lead) {
    // The lead byte is classified alone, so four-byte sequences (F0 and up) also count as two
    // columns.
    return lead >= 0xE0 ? 2 : 1;
}

// The longest prefix of text, on a character boundary, that fits in width columns.
std::string fitTo(const std::string& text, int width) {
    int used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Length comes from the lead byte alone; a stray continuation byte counts as one byte so
        // the loop always advances. E.g. width 5 with "ab" and two three-byte characters keeps
        // "ab" and the first one (4 columns) and stops before the second (6 > 5).
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const int w = columnsOf(lead);
        if (used + w > width)
            break;
        used += w;
        i += length;
    }
    return text.substr(0, i);
}

// Guards g_default and g_testReporter, which progress() and setProgressForTesting may touch from
// different threads.
std::mutex g_reporterMutex;
std::unique_ptr<Progress> g_default;
Progress* g_testReporter = nullptr;

std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_ended{false};
// Self-pipe: the handler writes to [1], the watcher reads [0]; -1 until installInterruptHandling
// creates it.
int g_signalPipe[2] = {-1, -1};
std::mutex g_cleanUpMutex;
std::function<void()> g_cleanUp;

// 128 plus SIGINT's number 2, the shell's convention for a run ended by Ctrl+C.
constexpr int kExitInterrupted = 130;
constexpr int kGraceMs = 2000; // how long the command has to stop by itself

#ifndef _WIN32
// Uses only an atomic store and write(), which are allowed in a handler; errno is restored because
// write may change it under the code the signal interrupted. Each signal adds one byte, so a
// second one is visible to the watcher's select.
void onSignal(int) {
    const int saved = errno;
    g_interrupted.store(true);
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
    errno = saved;
}

// Ends the process from the watcher: the command did not stop in time, or the user insisted.
[[noreturn]] void endNow() {
    {
        // Held while the clean-up runs, so onInterrupt cannot replace it midway.
        std::lock_guard lock(g_cleanUpMutex);
        if (g_cleanUp)
            g_cleanUp();
    }
    ReleaseWorkFolder();
    static const char message[] = "\r\033[K中断しました。\n";
    // The leading "\r\033[K" erases the progress line first; write() and _exit avoid stdio and
    // destructors, which the still-running main thread may be using.
    [[maybe_unused]] ssize_t n = ::write(2, message, sizeof message - 1);
    ::_exit(kExitInterrupted);
}

void watch() {
    char c = 0;
    // Blocks until the first signal byte, retrying only when read itself was interrupted (EINTR).
    while (::read(g_signalPipe[0], &c, 1) < 0 && errno == EINTR) {
    }
    // Polls every 20 ms for up to 2000 ms: an ended command lets the watcher return, another byte
    // in the pipe ends the process at once.
    const long long deadline = nowMs() + kGraceMs;
    while (nowMs() < deadline) {
        if (g_ended.load())
            return;
        // A second interrupt: the user does not want to wait.
        struct timeval tv {
            0, 20000
        };
        fd_set set;
        FD_ZERO(&set);
        FD_SET(g_signalPipe[0], &set);
        if (::select(g_signalPipe[0] + 1, &set, nullptr, nullptr, &tv) > 0 && !g_ended.load())
            endNow();
    }
    // The grace period passed without commandEnded: the process is ended from here.
    if (!g_ended.load())
        endNow();
}
#endif

} // namespace

// ---- Progress ----------------------------------------------------------------------------------------

void Progress::start(const std::string& title, long total) {
    checkInterrupted();
    started(title, total);
}

void Progress::update(long done, const std::string& item) {
    checkInterrupted();
    updated(done, item);
}

// Not checked, so a command can still clear its line while unwinding after an interrupt.
void Progress::finish() {
    finished();
}

TerminalProgress::TerminalProgress(std::FILE* out, int columns, int minIntervalMs)
    : m_out(out), m_columns(columns > 10 ? columns : 80), m_minIntervalMs(minIntervalMs) {}

void TerminalProgress::started(const std::string& title, long total) {
    m_title = title;
    m_total = total;
    m_lastDrawMs = -1;
    m_lastDrawnDone = -1;
    draw(0, {});
}

void TerminalProgress::updated(long done, const std::string& item) {
    const long long now = nowMs();
    // The last step is always shown, once; anything else at most once per interval.
    const bool last = m_total > 0 && done >= m_total && m_lastDrawnDone < m_total;
    if (!last && m_lastDrawMs >= 0 && now - m_lastDrawMs < m_minIntervalMs)
        return;
    draw(done, item);
}

void TerminalProgress::finished() {
    if (m_drawn) {
        std::fputs("\r\033[K", m_out);
        std::fflush(m_out);
    }
    m_drawn = false;
}

void TerminalProgress::draw(long done, const std::string& item) {
    std::string line = m_title;
    if (m_total > 0) {
        // Clamped so the line never passes 100%; e.g. 37 of 120 shows "37/120 (30%)" by integer
        // division.
        const long shown = done < m_total ? done : m_total;
        line += "  " + std::to_string(shown) + "/" + std::to_string(m_total) + " (" +
                std::to_string(shown * 100 / m_total) + "%)";
    } else if (done > 0) {
        line += "  " + std::to_string(done);
    }
    if (!item.empty())
        line += "  " + item;
    // One column is left free, so that the cursor never wraps to a new line.
    std::fputs(("\r" + fitTo(line, m_columns - 1) + "\033[K").c_str(), m_out);
    std::fflush(m_out);
    m_lastDrawMs = nowMs();
    m_lastDrawnDone = done;
    m_drawn = true;
}

// The choice is made at the first call and kept for the process; a test reporter, when set, takes
// precedence.
Progress& progress() {
    std::lock_guard lock(g_reporterMutex);
    if (g_testReporter)
        return *g_testReporter;
    if (!g_default) {
#ifndef _WIN32
        if (::isatty(2)) {
            struct winsize size {};
            // Width from TIOCGWINSZ, or 80 when the ioctl fails.
            const int columns = ::ioctl(2, TIOCGWINSZ, &size) == 0 ? size.ws_col : 80;
            g_default = std::make_unique<TerminalProgress>(stderr, columns);
        }
#else
        if (_isatty(2))
            g_default = std::make_unique<TerminalProgress>(stderr, 80);
#endif
        if (!g_default)
            g_default = std::make_unique<SilentProgress>();
    }
    return *g_default;
}

void setProgressForTesting(Progress* reporter) {
    std::lock_guard lock(g_reporterMutex);
    g_testReporter = reporter;
}

// ---- interrupts --------------------------------------------------------------------------------------

void installInterruptHandling() {
#ifndef _WIN32
    // A second call, or a failed pipe(), returns without installing anything.
    if (g_signalPipe[0] >= 0 || ::pipe(g_signalPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls the signal interrupted resume instead of failing with EINTR in
    // the command.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    // Detached: the watcher lives as long as the process and is never joined.
    std::thread(watch).detach();
#else
    // No watcher here, so only the next progress report stops the command.
    std::signal(SIGINT, [](int) { g_interrupted.store(true); });
#endif
}

void commandEnded() {
    g_ended.store(true);
}

bool interruptRequested() {
    return g_interrupted.load();
}

void checkInterrupted() {
    if (g_interrupted.load())
        throw Interrupted();
}

void onInterrupt(std::function<void()> cleanUp) {
    std::lock_guard lock(g_cleanUpMutex);
    g_cleanUp = std::move(cleanUp);
}

void setInterruptRequestedForTesting(bool requested) {
    g_interrupted.store(requested);
}

} // namespace veritan::cli
