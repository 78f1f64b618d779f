/*
 * Has several instances claim one name within a single process, standing for copies of the
 * program. The first claim wins and its owner hears of each later one through a signal; later
 * claims are told that another copy holds the name. A file left at the socket path with nobody
 * behind it does not block a new first copy.
 */
#include "platform/SingleInstance.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Eight random hex digits keep the test from meeting a running copy or another test run.
QString uniqueName()
{
    return QStringLiteral("vorlin-test-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

} // namespace

TEST(SingleInstance, ALaterCopyAsksTheFirstToComeForward)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    EXPECT_EQ(QFile::permissions(first.socketPath()) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);

    SingleInstance second(name);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::Another);
    // The request may arrive after claim() has returned, so the count is waited for rather than
    // read at once.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return activations == 1; }));
    SingleInstance third(name);
    EXPECT_EQ(third.claim(), SingleInstance::Claim::Another);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return activations == 2; }));
}

TEST(SingleInstance, ASocketLeftByACopyThatDiedIsTakenOver)
{
    const QString name = uniqueName();
    SingleInstance probe(name);
    QFile leftOver(probe.socketPath());
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly)); // nobody answers there
    leftOver.close();
    SingleInstance first(name);
    EXPECT_EQ(first.claim(), SingleInstance::Claim::First);
    SingleInstance second(name);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::Another);
}
