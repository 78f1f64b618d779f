/*
 * Drives the live send queue against a client that records frames in memory, checking what goes
 * out, in which order and how fast. Audio enters through appendPcm, leaves in whole frames once
 * open has supplied a client, and finish flushes the remainder before its callback asks for the
 * end message. The client completes a send before the call returns, so the queue's callbacks run
 * nested inside its own sending. The pacing test passes in its own clock and scheduler and moves
 * time by hand.
 */
#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveSendQueue.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2WebSocketClient.h"

#include "AsrPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the socket: records what is sent and fails the frames it is told to fail, at once.
class ScriptedClient final : public TencentRealtimeV2WebSocketClient {
public:
    ScriptedClient() : TencentRealtimeV2WebSocketClient(QUrl(QStringLiteral("wss://127.0.0.1:9/asr/v2/1"))) {}

    // The frame is recorded before its completion runs, so a failed frame still appears in sent;
    // that is why the failed tail case below lists 500.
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
    // Failure is chosen by byte count, not by position: with 500 listed, the 1280 byte frame
    // before the tail still succeeds. A test must pick a size its other frames do not share.
    QList<qsizetype> failingSizes;
    QList<QByteArray> sent;
};

// Counters rather than flags, so a callback that runs twice shows up as 2.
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
        auto shared = std::make_shared<TencentRealtimeV2LiveSendQueue>([&](const Error& error) { outcome.failures.append(error); });
        TencentRealtimeV2LiveSendQueue& queue = *shared;
        queue.open(client);
        queue.appendPcm(QByteArray(1280 + c.pendingBytes, 'p'));
        // With 500 bytes pending, finish returns 500 and sends them as the tail. With none it
        // returns 0 and still runs the callback, so the end message follows the whole frame
        // directly. After a failed tail the callback never runs, and the error handler gets the
        // client's error once.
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
        // A refused finish gives nullopt, distinct from the 0 of an accepted finish without a
        // tail. The 1280 bytes just appended would fill a whole frame, so accepting them would
        // lengthen sent.
        EXPECT_EQ(queue.finish([] { ADD_FAILURE() << "finished twice"; }), std::nullopt);
        EXPECT_EQ(client->sent.size(), c.sent.size());
    }
}

// Audio kept while the connection came up goes out at the pace it was spoken, never more than the
// lead ahead of the time since the queue opened, and the end message waits for the last of it.
TEST(TencentRealtimeV2LiveSendQueue, AudioKeptBeforeTheConnectionGoesOutPacedThenTheEnd)
{
    using Queue = TencentRealtimeV2LiveSendQueue;
    auto client = std::make_shared<ScriptedClient>();
    std::chrono::steady_clock::time_point now{};
    QList<std::function<void()>> scheduled;
    // The scheduler drops the requested delay and only stores the block, so queued work runs when
    // the test calls runScheduled after setting now.
    auto queue = std::make_shared<Queue>([](const Error& error) { ADD_FAILURE() << error.description.toStdString(); },
                                         [&] { return now; },
                                         [&](std::chrono::milliseconds, std::function<void()> block) { scheduled.append(block); });
    const auto bytesSent = [&] {
        qsizetype bytes = 0;
        for (const QByteArray& frame : client->sent)
            bytes += frame == ScriptedClient::EndMessage ? 0 : frame.size();
        return bytes;
    };
    // The list is swapped out before it is walked: a block that schedules its successor appends to
    // the fresh list, which waits for the next call. Appending to the list being walked could
    // invalidate its iterators.
    const auto runScheduled = [&] {
        for (auto& block : std::exchange(scheduled, {}))
            block();
    };
    const QByteArray spoken(3 * Queue::BytesPerSecond + 500, 's'); // three seconds before the engine is ready
    queue->appendPcm(spoken);
    EXPECT_TRUE(client->sent.isEmpty());
    int ends = 0;
    queue->finish([&] { queue->sendEnd([&] { ++ends; }); });

    queue->open(client);
    struct Step {
        std::chrono::milliseconds at;
        qsizetype atMostBytes;
    };
    // The bound is the elapsed time plus a lead of half a second: 0.5 s of audio at 0 ms, 1.5 s at
    // 1000 ms and 2.5 s at 2000 ms, out of slightly more than 3 s waiting.
    for (const Step& step : {Step{0ms, Queue::BytesPerSecond / 2}, Step{1000ms, 3 * Queue::BytesPerSecond / 2},
                             Step{2000ms, 5 * Queue::BytesPerSecond / 2}}) {
        now = std::chrono::steady_clock::time_point(step.at);
        runScheduled();
        SCOPED_TRACE(step.at.count());
        EXPECT_LE(bytesSent(), step.atMostBytes);
        // The lower bound catches a queue that lags: what went out must be within one chunk of the
        // allowance.
        EXPECT_GT(bytesSent(), step.atMostBytes - Queue::ChunkSize);
        EXPECT_EQ(ends, 0);
    }
    now = std::chrono::steady_clock::time_point(3000ms);
    runScheduled();
    // At 3000 ms the allowance is 3.5 s, enough for the remaining audio and its 500 byte tail. The
    // assertion also stops the test before last() could be called on an empty list.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return ends == 1; })) << "the end follows the tail";
    EXPECT_EQ(bytesSent(), spoken.size());
    EXPECT_EQ(client->sent.last(), ScriptedClient::EndMessage);
    QByteArray joined;
    for (const QByteArray& frame : client->sent.mid(0, client->sent.size() - 1))
        joined += frame;
    EXPECT_EQ(joined, spoken);
}

TEST(TencentRealtimeV2LiveSendQueue, WhatWaitsIsBoundedByTheRecordingLimit)
{
    using Queue = TencentRealtimeV2LiveSendQueue;
    auto queue = std::make_shared<Queue>([](const Error&) {});
    const QByteArray second(Queue::BytesPerSecond, 'x');
    // The queue is never opened, so nothing drains while 181 seconds pile up, and the count must
    // stop exactly at the limit. Closing then discards what waits.
    for (int i = 0; i < 181; ++i)
        queue->appendPcm(second);
    EXPECT_EQ(queue->waitingBytes(), Queue::MaxBacklogBytes);
    queue->close();
    EXPECT_EQ(queue->waitingBytes(), 0);
}
