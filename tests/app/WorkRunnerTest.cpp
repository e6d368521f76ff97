// Work on a thread of its own: questions answered on the window's thread, progress queued there, one
// piece of work at a time, and a runner that goes away while the work waits for an answer.

#include "framework/WorkRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace veritan;

namespace {

TEST(WorkRunnerTest, QuestionsAreAnsweredOnTheWindowThreadAndProgressArrivesInOrder) {
    TWorkRunner runner;
    QThread* const windowThread = QThread::currentThread();
    std::vector<int> positions;
    QObject::connect(&runner, &TWorkRunner::positionChanged, &runner, [&](int p) {
        EXPECT_EQ(QThread::currentThread(), windowThread);
        positions.push_back(p);
    });
    int finished = 0;
    QObject::connect(&runner, &TWorkRunner::finished, &runner, [&] { ++finished; });

    QThread* askedOn = nullptr;
    QThread* workedOn = nullptr;
    int answer = 0;
    ASSERT_TRUE(runner.start([&] {
        workedOn = QThread::currentThread();
        runner.reportPosition(1);
        answer = runner.ask<int>(
            [&] {
                askedOn = QThread::currentThread();
                return 42;
            },
            -1);
        runner.reportPosition(2);
    }));
    EXPECT_TRUE(runner.running());
    EXPECT_FALSE(runner.start([] {})) << "one piece of work at a time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 10000));

    EXPECT_FALSE(runner.running());
    EXPECT_NE(workedOn, windowThread);
    EXPECT_EQ(askedOn, windowThread);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(positions, (std::vector<int>{1, 2}));
    // Ended, it takes the next piece of work, with the stop request of the last one forgotten.
    runner.requestStop();
    std::atomic<bool> stoppedAtStart{true};
    ASSERT_TRUE(runner.start([&] { stoppedAtStart = runner.stopRequested(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 10000));
    EXPECT_FALSE(stoppedAtStart);
}

// The window goes while the work waits for an answer it will never get: the work is told to stop, gets
// the fallback answer, and the runner's end waits for nothing else.
TEST(WorkRunnerTest, ARunnerThatGoesAwayStopsTheWorkWaitingForAnAnswer) {
    auto runner = std::make_unique<TWorkRunner>();
    std::atomic<bool> asking{false};
    std::atomic<int> answer{0};
    std::atomic<bool> toldToStop{false};
    ASSERT_TRUE(runner->start([&, r = runner.get()] {
        asking = true;
        answer = r->ask<int>([] { return 1; }, -1);
        toldToStop = r->stopRequested();
    }));
    // The question is queued to this thread, whose events are not run before the runner goes.
    while (!asking)
        QThread::msleep(1);
    QThread::msleep(20);
    runner.reset();
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(toldToStop);
    QCoreApplication::sendPostedEvents(); // the dropped question runs nowhere
    EXPECT_EQ(answer, -1);
}

} // namespace
