#include "base/Dispatch.h"
#include "platform/input/KeyEventPoster.h"
#include "support/FakeInputMonitor.h"
#include "support/FakeWorkspace.h"
#include "support/TestEnvironment.h"
#include "textinput/TextInputMgr.h"
#include "textinput/TypingWorker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <future>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// A clipboard nobody reads: the jobs here never paste.
class IdlePasteboard final : public Pasteboard {
public:
    Snapshot snapshot() override { return {}; }
    std::optional<QString> string(std::chrono::milliseconds) override { return std::nullopt; }
    bool setString(const QString&) override { return false; }
    bool clear() override { return false; }
    bool restore(const Snapshot&) override { return false; }
    Activity activity() override { return {}; }
    Activity waitForActivity(const Activity& seen, Clock::time_point) override { return seen; }
};

// A manager on fakes, with what it needs, made on the thread that asks.
struct FakeTyping {
    FakeTyping()
        : poster(monitor)
        , manager({.workspace = &workspace,
                   .pasteboard = &pasteboard,
                   .poster = &poster,
                   .isProcessTrusted = [] { return false; },
                   .hasSyntheticInput = [] { return false; },
                   .showAlert = [](const Alert::Content&, std::function<void()>) {}})
    {
    }
    FakeInputMonitor monitor;
    FakeWorkspace workspace;
    IdlePasteboard pasteboard;
    KeyEventPoster poster;
    TextInputMgr manager;
};

} // namespace

// The typing thread's promise: post() returns without waiting for the job, the manager is made
// and every job runs on the worker's own thread, in the order posted, and what a job hands to
// the main queue comes back on the main thread.
TEST(TypingWorker, JobsRunOnItsOwnThreadInOrderAndNeverHoldTheCaller)
{
    std::atomic<const QThread*> madeOn = nullptr;
    TypingWorker worker([&] {
        madeOn = QThread::currentThread();
        auto typing = std::make_shared<FakeTyping>();
        return std::shared_ptr<TextInputMgr>(typing, &typing->manager);
    });
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    QList<int> order;
    std::atomic<const QThread*> ranOn = nullptr;
    std::atomic<bool> releasedInTime = false;
    int answers = 0;
    bool answeredOnMain = false;
    worker.post([&](TextInputMgr&) {
        releasedInTime = released.wait_for(10s) == std::future_status::ready; // only if post() returned
        ranOn = QThread::currentThread();
        std::lock_guard lock(mutex);
        order.append(1);
        Dispatch::mainAsync([&] {
            answeredOnMain = Dispatch::isMainThread();
            ++answers;
        });
    });
    worker.post([&](TextInputMgr&) {
        std::lock_guard lock(mutex);
        order.append(2);
    });
    release.set_value();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        std::lock_guard lock(mutex);
        return answers == 1 && order.size() == 2;
    }));
    EXPECT_TRUE(releasedInTime) << "post() waited for its job";
    EXPECT_EQ(madeOn.load(), worker.thread());
    EXPECT_EQ(ranOn.load(), worker.thread());
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_TRUE(answeredOnMain);
    EXPECT_EQ(order, (QList<int>{1, 2}));
}

// Destroyed while a job waits for the main thread (our own window's focused item is asked there):
// the job is answered and the worker ends, where waiting alone would hold both threads for good.
TEST(TypingWorker, DestructionAnswersAJobThatWaitsForTheMainThread)
{
    std::atomic<bool> answered = false;
    {
        TypingWorker worker([] {
            auto typing = std::make_shared<FakeTyping>();
            return std::shared_ptr<TextInputMgr>(typing, &typing->manager);
        });
        worker.post([&](TextInputMgr&) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&] { answered = Dispatch::isMainThread(); }, Qt::BlockingQueuedConnection);
        });
    }
    EXPECT_TRUE(answered);
}
