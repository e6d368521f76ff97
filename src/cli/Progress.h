#pragma once
// Progress of a long command for the person at the terminal, and the stop on Ctrl+C.
//
// Commands report their phases and steps to progress(); where that goes is decided once per process:
// one line on standard error, redrawn in place, when standard error is a terminal, and nowhere when it is
// not (scripts and pipes stay quiet). Every report is also a point where an interrupt stops the command:
// after Ctrl+C (SIGINT, or SIGTERM/SIGHUP) the next report throws Interrupted, which unwinds to the
// command line's end, where the run's work folder is removed and the exit code is 130. Work that reports
// nothing for a while (one large management file, a search) is stopped from a watcher thread instead:
// it removes the work folder and what the command registered with onInterrupt, and ends the process.

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace veritan::cli {

// The command was interrupted by the user; nothing of it is to be kept.
class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("中断しました。") {}
};

class Progress {
public:
    virtual ~Progress() = default;
    // A new phase: its title ("読み込み中") and the number of steps (0 when not known).
    void start(const std::string& title, long total);
    // Steps done so far in this phase, and what is being worked on (may be empty). Throws Interrupted
    // after an interrupt.
    void update(long done, const std::string& item = {});
    // The phase is over; the line is cleared.
    void finish();

protected:
    virtual void started(const std::string& title, long total) = 0;
    virtual void updated(long done, const std::string& item) = 0;
    virtual void finished() = 0;
};

// A reporter that draws nothing (standard error is no terminal).
class SilentProgress : public Progress {
protected:
    void started(const std::string&, long) override {}
    void updated(long, const std::string&) override {}
    void finished() override {}
};

// A reporter that draws one line on a terminal: "title  done/total (percent)  item", cut to the
// terminal's width, redrawn at most every minInterval milliseconds (and always at a phase's start and
// its last step), and erased at the end of a phase.
class TerminalProgress : public Progress {
public:
    TerminalProgress(std::FILE* out, int columns, int minIntervalMs = 100);

protected:
    void started(const std::string& title, long total) override;
    void updated(long done, const std::string& item) override;
    void finished() override;

private:
    void draw(long done, const std::string& item);
    std::FILE* m_out;
    int m_columns;
    int m_minIntervalMs;
    std::string m_title;
    long m_total = 0;
    long long m_lastDrawMs = -1;
    long m_lastDrawnDone = -1;
    bool m_drawn = false;
};

// The process's reporter: a TerminalProgress on standard error when that is a terminal, else silent.
Progress& progress();
// Replaces the process's reporter (nullptr restores the default); for tests.
void setProgressForTesting(Progress* reporter);

// Makes SIGINT, SIGTERM and SIGHUP interrupt the command as described above. Called once at start.
void installInterruptHandling();
// The command has ended (normally or not) and has cleaned up: the watcher no longer steps in.
void commandEnded();
// Whether an interrupt has arrived.
bool interruptRequested();
// Throws Interrupted when an interrupt has arrived.
void checkInterrupted();
// Something to remove when the process is ended by the watcher (a copy being made). The function must
// be safe to call from another thread; it replaces any earlier one; an empty function clears it.
void onInterrupt(std::function<void()> cleanUp);

// Test hook: behave as if an interrupt had arrived (or not).
void setInterruptRequestedForTesting(bool requested);

} // namespace veritan::cli
