/*
 * Drives the realtime test view model without its page, from start() to a result or an error,
 * against a local engine. A test scripts the engine's replies, waits for the status text that
 * shows recording is on, feeds audio or sends replies, then stops and waits until the model no
 * longer runs. The texts, counters and timing are read after that point, because the session works
 * asynchronously. Replies meant for the end of a session have to be set before stop().
 */
#include "ui/pages/testing/TencentRealtimeTestViewModel.h"

#include "RealtimeTestSetup.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

using TestEnvironment::waitUntil;

namespace {

// Checks the running flag and the status together, since the status alone tells which way a
// session ended.
void expectIdle(const TencentRealtimeTestViewModel& model, const QString& status)
{
    EXPECT_FALSE(model.isRunning());
    EXPECT_EQ(model.statusText(), status);
}

} // namespace

TEST(TencentRealtimeTestViewModel, InitialValuesAndMaskedSummary)
{
    RealtimeTestSetup setup;
    TencentRealtimeTestViewModel model(setup.dependencies());
    EXPECT_EQ(model.engineModelType(), "16k_zh_en_2.0");
    EXPECT_EQ(model.availableEngines(), (QStringList{"16k_zh_en_2.0", "16k_zh_en_speaker_2.0"}));
    expectIdle(model, "未开始");
    EXPECT_EQ(model.elapsedText(), "--");
    EXPECT_EQ(model.stableSentenceCount(), 0);
    // Trimmed, secret key never shown.
    EXPECT_EQ(model.credentialSummary(), "appId=1250000001, secretId=AKID****6789");

    // Up to eight characters are hidden whole; from nine on, the first four and the last four
    // show. The emoji case counts 4 + 1 + 1 + 4 = 10 characters and so shows both ends, while the
    // last case counts seven and shows nothing.
    struct Case {
        QString secretId;
        QString masked;
    };
    const Case cases[] = {
        {"", "****"},
        {"12345678", "****"},
        {"123456789", "1234****6789"},
        {"AKID👍🏽e\u0301xyz9", "AKID****xyz9"}, // one character each: the emoji with its tone, e + accent
        {"AKIDe\u0301x9", "****"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TencentRealtimeTestViewModel::maskedSecretId(c.secretId), c.masked) << c.secretId.toStdString();
}

TEST(TencentRealtimeTestViewModel, SessionFromStartToResult)
{
    RealtimeTestSetup setup;
    // The engine holds these back until the session's end message. The true on the second one
    // marks the final reply, after which the session can finish.
    setup.engine.repliesAfterEnd = {setup.engine.sentenceReply(0, 1, "你好。"), setup.engine.sentenceReply(1, 1, "再见。", true)};
    TencentRealtimeTestViewModel model(setup.dependencies());
    QSignalSpy statuses(&model, &TencentRealtimeTestViewModel::statusTextChanged);
    model.stop(); // idle: nothing
    EXPECT_EQ(statuses.count(), 0);

    model.start();
    EXPECT_TRUE(model.isRunning());
    EXPECT_EQ(model.statusText(), "实时识别中...");
    model.start(); // running: nothing
    // start() has already set a first status; this second one means recording is on, so replies
    // and audio sent from here on belong to a live session.
    ASSERT_TRUE(waitUntil([&] { return model.statusText() == "正在实时录制..."; }));
    EXPECT_FALSE(model.voiceId().isEmpty());
    setup.engine.sendText(setup.engine.sentenceReply(0, 0, "你"));
    ASSERT_TRUE(waitUntil([&] { return model.partialText() == "你"; }));
    // Fed right before the stop, so the later comparison with all 3000 bytes also covers audio
    // that was still waiting to be sent.
    EXPECT_TRUE(setup.audio->feed(QByteArray(3000, 'x')));

    model.setEngineModelType("16k_zh_en_speaker_2.0"); // for the next session only
    model.stop();
    EXPECT_EQ(model.statusText(), "停止录音中...");
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    expectIdle(model, "识别成功");
    EXPECT_EQ(model.finalText(), "你好。再见。");
    // At the end the partial text takes over the whole final text, replacing the unfinished "你".
    EXPECT_EQ(model.partialText(), "你好。再见。");
    EXPECT_EQ(model.stableSentenceCount(), 2);
    // Seconds with two decimals and no space, such as "0.35s".
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\ds$").match(model.elapsedText()).hasMatch())
        << model.elapsedText().toStdString();
    EXPECT_TRUE(model.errorText().isEmpty());
    // One session in spite of two start() calls: the second, made while running, opened no
    // connection.
    ASSERT_EQ(setup.engine.sessions().size(), 1);
    // The engine was switched before the stop, yet the request keeps the one chosen at start. The
    // speaker engine's name does not contain this string, so the check tells the two apart.
    EXPECT_TRUE(setup.engine.sessions()[0].requestUrl.query().contains("engine_model_type=16k_zh_en_2.0"));
    EXPECT_EQ(setup.engine.sessions()[0].pcm(), QByteArray(3000, 'x'));

    // reset() while idle restores the display and keeps the engine choice.
    model.reset();
    expectIdle(model, "未开始");
    EXPECT_TRUE(model.finalText().isEmpty() && model.partialText().isEmpty() && model.voiceId().isEmpty());
    EXPECT_EQ(model.elapsedText(), "--");
    EXPECT_EQ(model.stableSentenceCount(), 0);
    EXPECT_EQ(model.engineModelType(), "16k_zh_en_speaker_2.0");
}

// A final reply without any sentence gets a status of its own. The voice id and the elapsed time
// are still filled in, which sets it apart from a failure.
TEST(TencentRealtimeTestViewModel, EmptyFinalTextIsStillASuccess)
{
    RealtimeTestSetup setup;
    setup.engine.repliesAfterEnd = {setup.engine.reply(R"("final":1)")};
    TencentRealtimeTestViewModel model(setup.dependencies());
    model.start();
    ASSERT_TRUE(waitUntil([&] { return model.statusText() == "正在实时录制..."; }));
    model.stop();
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    expectIdle(model, "识别完成，但没有返回文本");
    EXPECT_TRUE(model.finalText().isEmpty() && model.partialText().isEmpty());
    EXPECT_FALSE(model.voiceId().isEmpty());
    EXPECT_NE(model.elapsedText(), "--");
}

// Stopped while the microphone still started: the connection, which waits for the microphone,
// still comes up once it runs, and the page ends with the engine's result, no error.
TEST(TencentRealtimeTestViewModel, AStopBeforeTheMicrophoneStartedStillEndsWithTheResult)
{
    RealtimeTestSetup setup;
    setup.audio->holdStarts = true;
    setup.engine.repliesAfterEnd = {setup.engine.sentenceReply(0, 1, "早。", true)};
    TencentRealtimeTestViewModel model(setup.dependencies());
    model.start();
    // Makes sure stop() falls into the gap between the request for the microphone and its start;
    // without the wait the stop could come before that gap.
    ASSERT_TRUE(waitUntil([&] { return setup.audio->isStarting(); }));
    model.stop();
    setup.audio->releaseStart();
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    expectIdle(model, "识别成功");
    EXPECT_EQ(model.finalText(), "早。");
    EXPECT_TRUE(model.errorText().isEmpty());
}

// An error reply ends the session without stop(). What was heard so far stays readable, but there
// is no final text and no elapsed time.
TEST(TencentRealtimeTestViewModel, ErrorsEndTheSessionAndKeepThePartialText)
{
    RealtimeTestSetup setup;
    TencentRealtimeTestViewModel model(setup.dependencies());
    model.start();
    ASSERT_TRUE(waitUntil([&] { return model.statusText() == "正在实时录制..."; }));
    setup.engine.sendText(setup.engine.sentenceReply(0, 0, "半句"));
    ASSERT_TRUE(waitUntil([&] { return model.partialText() == "半句"; }));
    // A code other than 0 is the engine's refusal; code and message both go into the error text.
    setup.engine.sendText(R"({"code":4005,"message":"欠费"})");
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    expectIdle(model, "识别失败");
    EXPECT_EQ(model.errorText(), "服务端错误(4005): 欠费");
    EXPECT_EQ(model.partialText(), "半句");
    EXPECT_TRUE(model.finalText().isEmpty());
    EXPECT_EQ(model.elapsedText(), "--");

    // Bad configuration: no recogniser, no connection.
    setup.credentials = TencentRealtimeV2Credentials("", "AKIDfake0123456789", "k");
    // The credentials callback runs again for this start and returns the ones just assigned.
    model.start();
    ASSERT_TRUE(waitUntil([&] { return !model.isRunning(); }));
    expectIdle(model, "识别失败");
    EXPECT_EQ(model.errorText(), "配置错误: QCloudAppID 为空");
    // Still the one session from the first half: the empty app id is caught before a connection is
    // made.
    EXPECT_EQ(setup.engine.sessions().size(), 1);
}
