/*
 * Checks how the process-wide notification center picks and calls observers: by name, only while
 * the observer's context object lives, and on that context's thread. The tests share one center
 * and their lambdas capture locals by reference, so each context is a local object whose end also
 * ends the registration.
 */
#include "base/NotificationCenter.h"
#include "base/SerialQueue.h"
#include "support/TestEnvironment.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

TEST(NotificationCenter, DeliversOnlyTheObservedNameWithItsUserInfo)
{
    QObject context;
    QVariantMap received;
    int calls = 0;
    NotificationCenter::defaultCenter().observe(QStringLiteral("LoginSuccessNotification"), &context,
                                                [&](const QVariantMap& info) {
                                                    received = info;
                                                    ++calls;
                                                });
    // A post under another name comes first; were names ignored, calls would reach 2.
    NotificationCenter::defaultCenter().post(QStringLiteral("LogoutNotification"));
    NotificationCenter::defaultCenter().post(QStringLiteral("LoginSuccessNotification"),
                                             {{QStringLiteral("phone"), QStringLiteral("138")}});
    EXPECT_EQ(calls, 1); // same thread: delivered before post returns
    EXPECT_EQ(received.value(QStringLiteral("phone")).toString(), QStringLiteral("138"));
}

TEST(NotificationCenter, ADestroyedContextIsNoLongerCalled)
{
    int calls = 0;
    auto context = std::make_unique<QObject>();
    NotificationCenter::defaultCenter().observe(QStringLiteral("n"), context.get(), [&](const QVariantMap&) { ++calls; });
    context.reset();
    NotificationCenter::defaultCenter().post(QStringLiteral("n"));
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, AnObserverRunsOnTheThreadOfItsContext)
{
    QObject mainContext;
    std::atomic<bool> onMain = false;
    std::atomic<bool> delivered = false;
    NotificationCenter::defaultCenter().observe(QStringLiteral("fromQueue"), &mainContext, [&](const QVariantMap&) {
        // Set before delivered, so once the wait below sees delivered as true, onMain already
        // holds its final value.
        onMain = QThread::currentThread() == mainContext.thread();
        delivered = true;
    });
    SerialQueue queue(QStringLiteral("poster"));
    queue.sync([] { NotificationCenter::defaultCenter().post(QStringLiteral("fromQueue")); });
    // The post came from the queue's thread, so delivery to this thread is awaited, not assumed
    // done when sync returns.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return delivered.load(); }));
    EXPECT_TRUE(onMain);
}
