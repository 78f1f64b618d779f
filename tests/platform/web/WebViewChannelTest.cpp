// The connection with the web view process, against a raw socket at the other end: what a peer
// that does not keep to the line format gets, and what a send() does and does not do.

#include "platform/web/WebViewChannel.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A channel and the raw end it talks to, with what the channel delivered.
class ChannelPair {
public:
    ChannelPair()
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        channel = std::make_unique<WebViewChannel>(ends[0]);
        peer.setSocketDescriptor(ends[1]);
        QObject::connect(channel.get(), &WebViewChannel::received, [this](const QJsonObject& message) {
            EXPECT_FALSE(sending) << "received() inside send()";
            received.append(message);
        });
        QObject::connect(channel.get(), &WebViewChannel::closed, [this](const QString& why) {
            EXPECT_FALSE(sending) << "closed() inside send()";
            reason = why;
        });
    }
    bool send(const QJsonObject& message)
    {
        sending = true;
        const bool sent = channel->send(message);
        sending = false;
        return sent;
    }

    std::unique_ptr<WebViewChannel> channel;
    QLocalSocket peer;
    QList<QJsonObject> received;
    std::optional<QString> reason;
    bool sending = false;
};

} // namespace

TEST(WebViewChannelTest, WhatThePeerWritesIsDeliveredUpToWhatBreaksTheConnection)
{
    const QByteArray tooLong(WebViewChannel::kMaxMessageBytes + 1, 'x');
    struct Case {
        const char* what;
        QByteArray written;
        bool peerCloses;
        int delivered;
        QString reason;
    };
    // Each breaks the connection, after what came before it.
    const Case cases[] = {
        {"lines, then the end", "{\"a\":1}\n{\"b\":[2]}\n", true, 2, u"closed by the peer"_s},
        {"an array", "{\"a\":1}\n[1,2]\n{\"c\":3}\n", false, 1, u"a message that is no JSON object"_s},
        {"no JSON", "{\"a\":1}\nnope\n{\"c\":3}\n", false, 1, u"a message that is no JSON object"_s},
        {"a line over the limit", "{\"a\":1}\n" + tooLong, false, 1, u"a message longer than the limit"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ChannelPair pair;
        ASSERT_TRUE(pair.channel && pair.channel->isOpen());
        pair.peer.write(testCase.written);
        if (testCase.peerCloses)
            pair.peer.disconnectFromServer();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return pair.reason.has_value(); }));
        EXPECT_EQ(*pair.reason, testCase.reason);
        EXPECT_FALSE(pair.channel->isOpen());
        EXPECT_EQ(pair.received.size(), testCase.delivered);
        if (!pair.received.isEmpty()) {
            EXPECT_EQ(pair.received.first(), (QJsonObject{{u"a"_s, 1}}));
        }
    }
}

TEST(WebViewChannelTest, SendingNeitherDeliversNorClosesInsideTheCall)
{
    ChannelPair pair;
    ASSERT_TRUE(pair.channel);
    // Something to read waiting, and a message too long to send: refused, the connection open.
    pair.peer.write("{\"a\":1}\n");
    pair.peer.flush();
    EXPECT_FALSE(pair.send({{u"text"_s, QString(WebViewChannel::kMaxMessageBytes, u'x')}}));
    EXPECT_TRUE(pair.channel->isOpen());
    EXPECT_TRUE(pair.send({{u"b"_s, 2}}));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return pair.peer.canReadLine() && !pair.received.isEmpty(); }));
    EXPECT_EQ(QJsonDocument::fromJson(pair.peer.readLine()).object(), (QJsonObject{{u"b"_s, 2}}));
    EXPECT_FALSE(pair.reason);

    // The peer gone: a send neither delivers nor closes in the call; closed() follows.
    pair.peer.abort();
    pair.send({{u"c"_s, 3}});
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return pair.reason.has_value(); }));
    EXPECT_FALSE(pair.channel->isOpen());
    EXPECT_FALSE(pair.send({{u"d"_s, 4}})) << "dropped once closed";
}
