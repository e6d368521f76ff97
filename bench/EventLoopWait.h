#pragma once
// Waiting in the window benchmarks as the window itself waits: asleep in the event loop until something
// happens, never spinning (a spinning wait takes a core from the decoders and stretches every figure).

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <ctime>

#include <sys/resource.h>
#include <type_traits>

namespace veritan::bench {

// Runs the event loop until `done()` holds: looked at on every notice of `sender`'s `signal` (when given)
// and every few milliseconds.
template <class Done, class Sender = QObject, class Signal = std::nullptr_t>
void runUntil(Done done, const Sender* sender = nullptr, Signal signal = nullptr) {
    if (done())
        return;
    QEventLoop loop;
    const auto look = [&] {
        if (done())
            loop.quit();
    };
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, &loop, look);
    QMetaObject::Connection notice;
    if constexpr (!std::is_same_v<Signal, std::nullptr_t>)
        if (sender)
            notice = QObject::connect(sender, signal, &loop, look);
    timer.start();
    loop.exec();
    QObject::disconnect(notice);
}

// The longest gap between ticks of a 1 ms timer while it runs: the longest the user waited.
struct StallWatch {
    StallWatch() {
        clock.start();
        last = clock.nsecsElapsed();
        lastCpu = threadCpuMs();
        lastSwitches = threadSwitches();
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            const Switches switches = threadSwitches();
            const double gap = static_cast<double>(now - last) / 1e6;
            if (gap > worst) {
                worst = gap;
                worstRan = cpu - lastCpu;
                worstWaited = switches.waited - lastSwitches.waited;
                worstPreempted = switches.preempted - lastSwitches.preempted;
            }
            over30 += gap > 30;
            last = now;
            lastCpu = cpu;
            lastSwitches = switches;
        });
        tick.start();
    }
    // Starts the measure now (what ran before does not count).
    void restart() {
        last = clock.nsecsElapsed();
        lastCpu = threadCpuMs();
        lastSwitches = threadSwitches();
    }
    // How often the calling thread gave up its core so far: waiting for something (an event, a lock, the
    // painting threads), or taken off it for another thread or process.
    struct Switches {
        long waited = 0;
        long preempted = 0;
    };
    static Switches threadSwitches() {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_nvcsw, usage.ru_nivcsw};
    }
    // The CPU time of the calling thread (the GUI thread) so far.
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    QElapsedTimer clock;
    qint64 last = 0;
    double lastCpu = 0;
    double worst = 0;
    // How long the GUI thread ran in the longest gap: far less than the gap, and it was kept waiting (by
    // the machine's other work, or by painting threads it waited for), not busy with work of its own.
    double worstRan = 0;
    long worstWaited = 0, worstPreempted = 0; // the switches in the longest gap
    Switches lastSwitches;
    int over30 = 0; // gaps longer than 30 ms
    QTimer tick;
};

} // namespace veritan::bench
