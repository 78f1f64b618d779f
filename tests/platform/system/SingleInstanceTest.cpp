#include "platform/system/SingleInstance.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QLocalSocket>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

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

TEST(SingleInstance, APeerIsReadForOneShortLineAtMostAndLetGo)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);

    struct Case {
        const char* what;
        QList<QByteArray> writes;
        int activations;
    };
    const QByteArray flood(8 << 20, 'a');
    const Case cases[] = {
        {"a line", {"activate\n"}, 1},
        {"a line in two parts", {"activ", "ate\n"}, 1},
        {"a line with more after it", {"activate\nactivate\n" + flood}, 1},
        {"another line", {"come forward\n"}, 0},
        {"no line end in megabytes", {flood}, 0},
        {"nothing", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        activations = 0;
        QLocalSocket peer;
        peer.connectToServer(first.socketPath());
        ASSERT_TRUE(peer.waitForConnected(60000));
        for (const QByteArray& bytes : c.writes) {
            peer.write(bytes);
            peer.flush();
            TestEnvironment::spin(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }))
            << "the copy lets the peer go";
        TestEnvironment::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(activations, c.activations);
    }
}

TEST(SingleInstance, HandingOverFreesTheClaimForTheSuccessorOrTakesItBack)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::First);
    EXPECT_FALSE(first.handOver([] { return false; })) << "a successor that did not start";
    SingleInstance blocked(name);
    EXPECT_EQ(blocked.claim(), SingleInstance::Claim::Another) << "the claim is taken back";

    SingleInstance successor(name);
    std::optional<SingleInstance::Claim> successorClaim;
    EXPECT_TRUE(first.handOver([&] {
        successorClaim = successor.claim();
        return true;
    }));
    EXPECT_EQ(successorClaim, SingleInstance::Claim::First);
    int activations = 0;
    QObject::connect(&successor, &SingleInstance::activationRequested, [&] { ++activations; });
    SingleInstance later(name);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::Another);
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return activations == 1; }));
}
