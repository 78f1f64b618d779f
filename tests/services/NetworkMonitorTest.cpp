/*
 * Tests NetworkMonitor with a path source, timer, printer and retry target that the test controls.
 * A path handed to the captured handler is applied later on the main thread, so deliver() waits
 * for the monitor's signal before anything is checked. Scheduled retries are collected and run
 * only by fireTimers(), which spares the fixture tests the real delay. The last test keeps the
 * standard wiring instead and replaces just the source.
 */
#include "base/NotificationCenter.h"
#include "services/FailedUploadRetrying.h"
#include "services/NetworkMonitor.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Status = NetworkPath::Status;
using Interface = NetworkPath::InterfaceType;

namespace {

// The handler lives in a slot owned by the test, which can then deliver paths itself and see from
// an empty slot that the source was cancelled. The slot must outlive the source.
class FakeSource : public NetworkPathSource {
public:
    explicit FakeSource(Handler* slot) : m_slot(slot) {}
    void start(Handler handler) override { *m_slot = std::move(handler); }
    void cancel() override { *m_slot = nullptr; }

private:
    Handler* m_slot;
};

class FakeRetry : public FailedUploadRetrying {
public:
    void retryFailedUploads() override { ++calls; }
    void checkAndUploadPendingRecordings() override {}
    int calls = 0;
};

struct Scheduled {
    std::chrono::milliseconds delay;
    WorkItemPtr item;
};

class NetworkMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"networkDisconnected", "networkReconnected"}) {
            NotificationCenter::defaultCenter().observe(QLatin1String(name), &m_context, [this, name](const QVariantMap& info) {
                EXPECT_TRUE(info.isEmpty());
                m_events.append(QLatin1String(name));
            });
        }
        m_monitor = std::make_unique<NetworkMonitor>(NetworkMonitor::Options{
            .source = std::make_unique<FakeSource>(&m_handler),
            .scheduleOnMain = [this](std::chrono::milliseconds delay, std::function<void()> block) {
                // The list and the monitor get the same item, so a cancellation by the monitor
                // shows up in pending().
                m_scheduled.append({delay, WorkItem::create(std::move(block))});
                return m_scheduled.last().item;
            },
            .print = [this](const QString& line) { m_printed.append(line); },
            .retryTarget = [this] { return &m_retry; },
        });
        QObject::connect(m_monitor.get(), &NetworkMonitor::isConnectedChanged, &m_context, [this] { ++m_assignments; });
    }

    // Delivers a path as the source would (from its queue) and waits until it has been applied.
    void deliver(Status status, QList<Interface> interfaces = {})
    {
        // The number of signals is compared instead of the state, because an update that repeats
        // the current state must be waited for too.
        const int before = m_assignments;
        ASSERT_TRUE(m_handler);
        m_handler({.status = status, .availableInterfaces = interfaces});
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_assignments > before; }));
    }

    // Runs every scheduled block whose item has not been cancelled.
    void fireTimers()
    {
        // The list is emptied before the blocks run, so one that schedules again does not change
        // the list being walked.
        for (const Scheduled& s : std::exchange(m_scheduled, {}))
            s.item->perform();
    }

    int pending() const
    {
        return int(std::count_if(m_scheduled.begin(), m_scheduled.end(),
                                 [](const Scheduled& s) { return !s.item->isCancelled(); }));
    }

    QObject m_context;
    NetworkPathSource::Handler m_handler;
    QList<Scheduled> m_scheduled;
    QStringList m_events;
    QStringList m_printed;
    FakeRetry m_retry;
    int m_assignments = 0;
    // Declared last and so destroyed first: its source and callbacks refer to the members above.
    std::unique_ptr<NetworkMonitor> m_monitor;
};

} // namespace

TEST_F(NetworkMonitorTest, OnlyChangesOfStatePostAndSchedule)
{
    struct Step {
        Status status;
        QList<Interface> interfaces;
        bool connected;
        QStringList events; // posted by this step
        int pendingTimers;  // after this step
    };
    // The steps build on each other, each starting from the state the previous one left. Only the
    // fourth schedules a retry, and the loss in the fifth cancels it, taking the pending count
    // from 1 back to 0.
    const Step steps[] = {
        {Status::Satisfied, {Interface::Wifi, Interface::WiredEthernet}, true, {}, 0},          // connected → connected
        {Status::Unsatisfied, {}, false, {"networkDisconnected"}, 0},                           // connected → lost
        {Status::Unsatisfied, {}, false, {}, 0},                                                // lost → lost
        {Status::Satisfied, {Interface::WiredEthernet}, true, {"networkReconnected"}, 1},       // lost → back
        {Status::RequiresConnection, {Interface::Cellular}, false, {"networkDisconnected"}, 0}, // needs a connection: lost
    };
    for (const Step& step : steps) {
        m_events.clear();
        const int assignments = m_assignments;
        deliver(step.status, step.interfaces);
        EXPECT_EQ(m_assignments, assignments + 1); // every update assigns, changed or not
        EXPECT_EQ(m_monitor->isConnected(), step.connected);
        // The first interface listed is the one reported, so Wi-Fi wins over Ethernet in the first
        // step. Cellular is reported in the last step even though the state is not connected.
        EXPECT_EQ(m_monitor->connectionType(),
                  step.interfaces.isEmpty() ? std::nullopt : std::optional(step.interfaces.first()));
        EXPECT_EQ(m_events, step.events);
        EXPECT_EQ(pending(), step.pendingTimers);
    }
    EXPECT_EQ(m_retry.calls, 0); // the one retry was cancelled by the last loss
}

TEST_F(NetworkMonitorTest, TheRetryRunsTwoSecondsAfterTheLastReturn)
{
    LogCapture log;
    deliver(Status::Unsatisfied);
    deliver(Status::Satisfied);
    deliver(Status::Unsatisfied);
    deliver(Status::Satisfied);
    // Both returns scheduled a retry, but the second loss cancelled the first one, so one of the
    // two items is still live.
    ASSERT_EQ(pending(), 1);
    EXPECT_EQ(m_scheduled.last().delay, 2000ms);
    EXPECT_FALSE(m_scheduled.last().item->isCancelled());
    fireTimers();
    EXPECT_EQ(m_retry.calls, 1);
    EXPECT_EQ(m_printed, (QStringList{"[NetworkMonitor] 网络已断开", "[NetworkMonitor] 网络已恢复连接",
                                      "[NetworkMonitor] 网络已断开", "[NetworkMonitor] 网络已恢复连接",
                                      "[NetworkMonitor] 触发自动重试上传"}));
    EXPECT_FALSE(log.text().contains(QStringLiteral("NetworkMonitor"))); // standard output only
}

TEST_F(NetworkMonitorTest, AUpdateAfterTheMonitorIsGoneDoesNothing)
{
    // Copied before the reset, because cancelling the source empties the slot.
    auto handler = m_handler;
    m_monitor.reset();
    EXPECT_FALSE(m_handler); // the source was cancelled
    // Plays a path that was already on its way when the monitor was destroyed.
    handler({.status = Status::Unsatisfied});
    // Lets work posted to the main thread run, so that a late notification would be recorded
    // before the check.
    TestEnvironment::spin(20ms);
    EXPECT_TRUE(m_events.isEmpty());
}

TEST(NetworkMonitorShared, StartsConnectedAndRetriesThroughTheRegisteredManager)
{
    // Holds only while no provider has been registered earlier in this process.
    EXPECT_EQ(FailedUploadRetrying::shared(), nullptr);
    // Connected until the first path has been applied on the main thread.
    EXPECT_TRUE(NetworkMonitor::shared().isConnected());

    // The shared monitor's wiring, with the machine's connectivity played by the test: the retry
    // reaches the manager registered by the time it fires, through the main queue's timer.
    NetworkPathSource::Handler deliver;
    NetworkMonitor::Options options = NetworkMonitor::standardOptions();
    options.source = std::make_unique<FakeSource>(&deliver);
    NetworkMonitor monitor(std::move(options));
    // A loss has to come first, since the monitor starts out connected and only a return after a
    // loss schedules the retry.
    for (const Status status : {Status::Unsatisfied, Status::Satisfied}) {
        ASSERT_TRUE(deliver);
        deliver({.status = status});
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return monitor.isConnected() == (status == Status::Satisfied); }));
    }
    FakeRetry retry;
    // Registered after the retry was scheduled, so the test passes only if the target is looked up
    // when the timer fires.
    FailedUploadRetrying::setProvider([&retry] { return &retry; });
    EXPECT_EQ(FailedUploadRetrying::shared(), &retry);
    // This waits for the real two-second timer.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return retry.calls > 0; }));
    EXPECT_EQ(retry.calls, 1);
    // The provider refers to a local object, so it must be removed before that object goes out of
    // scope.
    FailedUploadRetrying::setProvider(nullptr);
}
