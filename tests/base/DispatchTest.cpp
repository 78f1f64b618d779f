#include "base/Dispatch.h"
#include "base/SerialQueue.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(WorkItem, CancelledBeforeItRunsNeverRuns)
{
    int runs = 0;
    auto item = WorkItem::create([&] { ++runs; });
    item->cancel();
    item->perform();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(item->isCancelled());

    auto live = WorkItem::create([&] { ++runs; });
    live->perform();
    EXPECT_EQ(runs, 1);
}

TEST(WorkItem, CancelFromAnotherThreadStopsADelayedItem)
{
    std::atomic<int> runs = 0;
    auto item = WorkItem::create([&] { ++runs; });
    Dispatch::mainAfter(100ms, item);
    std::thread([item] { item->cancel(); }).join();
    TestEnvironment::spin(250ms);
    EXPECT_EQ(runs, 0);
}

// A cancelled item leaves nothing waiting for its time: the block and what it holds go at once,
// from the main thread or another, before or after the item reached the main thread.
TEST(WorkItem, ACancelledItemIsLetGoBeforeItsTime)
{
    for (const bool fromAnotherThread : {false, true}) {
        for (const bool afterTheHop : {false, true}) {
            SCOPED_TRACE(testing::Message() << "another thread " << fromAnotherThread << ", after the hop " << afterTheHop);
            auto held = std::make_shared<int>(0);
            const std::weak_ptr<int> watched = held;
            WorkItemPtr item = Dispatch::scheduleOnMain(1h, [held = std::move(held)] { ++*held; });
            if (afterTheHop)
                TestEnvironment::spin(50ms);
            if (fromAnotherThread)
                std::thread([item] { item->cancel(); }).join();
            else
                item->cancel();
            item.reset();
            EXPECT_TRUE(TestEnvironment::waitUntil([&] { return watched.expired(); }));
        }
    }
}

TEST(Dispatch, MainAsyncFromAnotherThreadRunsOnTheMainThread)
{
    std::atomic<bool> ranOnMain = false;
    std::atomic<bool> done = false;
    std::thread([&] {
        EXPECT_FALSE(Dispatch::isMainThread());
        Dispatch::mainAsync([&] {
            ranOnMain = Dispatch::isMainThread();
            done = true;
        });
    }).join();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done.load(); }));
    EXPECT_TRUE(ranOnMain);
}

TEST(Dispatch, MainAfterWaitsAtLeastTheDelay)
{
    QElapsedTimer timer;
    timer.start();
    qint64 elapsedMs = -1;
    Dispatch::mainAfter(120ms, [&] { elapsedMs = timer.elapsed(); });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return elapsedMs >= 0; }));
    EXPECT_GE(elapsedMs, 120);
}

// Timers of a coarse kind land on a boundary up to 5 % either side of the delay, and a delay
// counted from the hop to the main thread grows by whatever kept that thread busy. Only lower
// bounds and the gap between the two ways of counting are asserted: a loaded machine may make
// any block late.
TEST(Dispatch, MainAfterCountsFromTheCallAndNeverRunsEarly)
{
    using Clock = std::chrono::steady_clock;
    const auto phaseMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() % 1000;
    };
    // 150–230 ms into a second of the monotonic clock: a coarse 2 s timer, which aims at a
    // half-second boundary within 5 %, would fire 100 ms early.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return phaseMs() >= 150 && phaseMs() < 230; }));
    std::optional<Clock::duration> waited;
    const Clock::time_point start = Clock::now();
    Dispatch::mainAfter(2000ms, [&] { waited = Clock::now() - start; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return waited.has_value(); }));
    EXPECT_GE(*waited, 2000ms);

    // The main thread is busy past the delay when the work is handed over: counted from the
    // call, the block is due at once; counted from the hop, it could not run before busy + delay.
    constexpr auto delay = 1000ms;
    constexpr auto busy = 1200ms;
    waited.reset();
    const Clock::time_point busyStart = Clock::now();
    Dispatch::mainAfter(delay, [&] { waited = Clock::now() - busyStart; });
    std::this_thread::sleep_for(busy);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return waited.has_value(); }));
    EXPECT_GE(*waited, busy);
    EXPECT_LT(*waited, busy + delay);
}

TEST(SerialQueue, RunsBlocksOneAtATimeInSubmissionOrderOnItsOwnThread)
{
    SerialQueue queue(QStringLiteral("com.vorlin.test"));
    std::vector<int> order;
    std::atomic<int> concurrent = 0;
    std::atomic<int> maxConcurrent = 0;
    std::atomic<bool> allOnQueue = true;
    std::vector<std::thread> submitters;
    std::mutex submitMutex; // submissions from several threads, each ordered by the mutex
    int next = 0;
    for (int t = 0; t < 4; ++t) {
        submitters.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                std::lock_guard lock(submitMutex);
                const int value = next++;
                queue.async([&, value] {
                    maxConcurrent = std::max(maxConcurrent.load(), ++concurrent);
                    order.push_back(value);
                    allOnQueue = allOnQueue && queue.isCurrent() && !Dispatch::isMainThread();
                    --concurrent;
                });
            }
        });
    }
    for (auto& s : submitters)
        s.join();
    queue.sync([] {});
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(maxConcurrent, 1);
    EXPECT_TRUE(allOnQueue);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(queue.label(), QStringLiteral("com.vorlin.test"));
}

TEST(SerialQueue, SyncOnItsOwnThreadRunsInline)
{
    SerialQueue queue(QStringLiteral("inline"));
    bool inner = false;
    queue.sync([&] { queue.sync([&] { inner = queue.isCurrent(); }); });
    EXPECT_TRUE(inner);
}

TEST(SerialQueue, DestructionRunsWhatWasAlreadySubmitted)
{
    std::atomic<int> runs = 0;
    {
        SerialQueue queue(QStringLiteral("drain"));
        for (int i = 0; i < 100; ++i)
            queue.async([&] {
                QThread::usleep(100);
                ++runs;
            });
    }
    EXPECT_EQ(runs, 100);
}

TEST(SerialQueue, AsyncAfterRunsLaterAndACancelledItemNever)
{
    SerialQueue queue(QStringLiteral("timers"));
    std::atomic<int> fired = 0;
    auto cancelled = WorkItem::create([&] { fired += 100; });
    queue.asyncAfter(50ms, [&] { ++fired; });
    queue.asyncAfter(50ms, cancelled);
    cancelled->cancel();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return fired.load() > 0; }));
    TestEnvironment::spin(100ms);
    EXPECT_EQ(fired, 1);
}
