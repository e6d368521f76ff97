#pragma once
// Waiting in the window benchmarks as the window itself waits: asleep in the event loop until something
// happens, never spinning (a spinning wait takes a core from the decoders and stretches every figure).

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstddef>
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
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            const double gap = static_cast<double>(now - last) / 1e6;
            worst = std::max(worst, gap);
            over30 += gap > 30;
            last = now;
        });
        tick.start();
    }
    // Starts the measure now (what ran before does not count).
    void restart() { last = clock.nsecsElapsed(); }
    QElapsedTimer clock;
    qint64 last = 0;
    double worst = 0;
    int over30 = 0; // gaps longer than 30 ms
    QTimer tick;
};

} // namespace veritan::bench
