#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveSendQueue.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2WebSocketClient.h"

#include "AsrPrinters.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the socket: records what is sent and fails the frames it is told to fail, at once.
class ScriptedClient final : public TencentRealtimeV2WebSocketClient {
public:
    ScriptedClient() : TencentRealtimeV2WebSocketClient(QUrl(QStringLiteral("wss://127.0.0.1:9/asr/v2/1"))) {}

    void send(const QByteArray& frame, SendCompletion completion) override
    {
        sent.append(frame);
        completion(failingSizes.contains(frame.size()) ? std::optional(failure) : std::nullopt);
    }
    void sendEnd(SendCompletion completion) override
    {
        sent.append(EndMessage);
        completion(std::nullopt);
    }

    const Error failure{.domain = QStringLiteral("QWebSocket"), .code = 1, .description = QStringLiteral("WebSocket 发送失败")};
    QList<qsizetype> failingSizes;
    QList<QByteArray> sent;
};

struct Outcome {
    QList<Error> failures;
    int tailsSent = 0;
    int endsSent = 0;
};

} // namespace

TEST(TencentRealtimeV2LiveSendQueue, TheEndMessageFollowsOnlyATailThatWentOut)
{
    struct Case {
        const char* name;
        int pendingBytes; // left after the whole frames
        bool tailFails;
        QList<qsizetype> sent; // frame sizes, 14 for the end message
    };
    const Case cases[] = {
        {"tail, then end", 500, false, {1280, 500, 14}},
        {"no tail: end only", 0, false, {1280, 14}},
        {"failed tail: no end", 500, true, {1280, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = std::make_shared<ScriptedClient>();
        if (c.tailFails)
            client->failingSizes = {c.pendingBytes};
        Outcome outcome;
        TencentRealtimeV2LiveSendQueue queue(client, [&](const Error& error) { outcome.failures.append(error); });
        queue.appendPcm(QByteArray(1280 + c.pendingBytes, 'p'));
        const std::optional<qsizetype> tail = queue.finish([&] {
            ++outcome.tailsSent;
            queue.sendEnd([&] { ++outcome.endsSent; });
        });
        EXPECT_EQ(tail, c.pendingBytes);
        QList<qsizetype> sizes;
        for (const QByteArray& frame : client->sent)
            sizes.append(frame.size());
        EXPECT_EQ(sizes, c.sent);
        EXPECT_EQ(outcome.failures, c.tailFails ? QList<Error>{client->failure} : QList<Error>{});
        EXPECT_EQ(outcome.tailsSent, c.tailFails ? 0 : 1);
        EXPECT_EQ(outcome.endsSent, c.tailFails ? 0 : 1);

        // Finished: audio and a second finish are dropped.
        queue.appendPcm(QByteArray(1280, 'q'));
        EXPECT_EQ(queue.finish([] { ADD_FAILURE() << "finished twice"; }), std::nullopt);
        EXPECT_EQ(client->sent.size(), c.sent.size());
    }
}
