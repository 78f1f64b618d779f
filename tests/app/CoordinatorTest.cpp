// The real-time hot-key path on an injected clock: the fake cloud engine, a PCM feed, and the
// coordinator's overlay, toasts and typing as fakes note them.
#include "app/CoordinatorFixture.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2LiveRecognizer.h"
#include "util/AppConfig.h"

#include <QDir>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using TestEnvironment::waitUntil;

namespace {

const QString kTooShort = QStringLiteral("你刚才说得有点短，再多说一点试试");

class CoordinatorTest : public CoordinatorFixture {
protected:
    // The engine answers the end message with one finished sentence.
    void answerWith(const QString& text) { realtime.engine.repliesAfterEnd = {realtime.engine.sentenceReply(0, 1, text, true)}; }
    bool streamEnded(int session = 0)
    {
        return waitUntil([&] { return realtime.engine.sessions().value(session).disconnected; });
    }
};

// An engine that answers the end message late: the recogniser gives up on the final result a
// third of a second after it.
class CoordinatorWithoutFinalTest : public CoordinatorTest {
protected:
    AppSetupHelper::Dependencies dependencies() override
    {
        AppSetupHelper::Dependencies made = CoordinatorTest::dependencies();
        made.environment = [inner = made.environment] {
            TencentRealtimeV2Environment environment = inner();
            environment.finalResultTimeout = 300ms;
            return environment;
        };
        return made;
    }
};

// Key events the main thread takes late: each carries when its key went down or up.
class CoordinatorWithLateInputTest : public CoordinatorTest {
protected:
    AppSetupHelper::Dependencies dependencies() override
    {
        AppSetupHelper::Dependencies made = CoordinatorTest::dependencies();
        made.inputTime = [this, now = made.pressClock] { return inputAt.value_or(now()); };
        return made;
    }
    std::chrono::steady_clock::time_point at(std::chrono::milliseconds sinceNow)
    {
        return std::chrono::steady_clock::time_point(scheduler.now() + sinceNow);
    }
    std::optional<std::chrono::steady_clock::time_point> inputAt; // the event being handled's
};

// Cloud credentials whose secret key is outside its form, as config.json gave them.
class CoordinatorWithBadCredentialsTest : public CoordinatorTest {
protected:
    AppSetupHelper::Dependencies dependencies() override
    {
        AppSetupHelper::Dependencies made = CoordinatorTest::dependencies();
        made.credentials = [] { return TencentRealtimeV2Credentials(u"1250000000"_s, u"AKIDabc"_s, u"key-with-dash"_s); };
        return made;
    }
};

} // namespace

TEST_F(CoordinatorWithoutFinalTest, TheStripWaitsForTheResultAndADictationWithoutTextSaysSo)
{
    dictate(1s); // no partial text, and no reply to the end message
    EXPECT_EQ(overlay.log.filter(QRegularExpression("^(startLiveRecording|showWaitingForResult)")),
              (QStringList{"startLiveRecording", "showWaitingForResult"}))
        << "the key up shows at once that the result is awaited";
    ASSERT_TRUE(waitUntil([&] { return !overlay.toasts().isEmpty(); }));
    EXPECT_EQ(overlay.toasts(), QStringList{"没有识别到文字"});
    EXPECT_EQ(overlay.log.filter(QRegularExpression("^(finishRecognizing|toast)")),
              (QStringList{"finishRecognizing", "toast 没有识别到文字"}));
    EXPECT_FALSE(coordinator().isRealtimeRecognizing());
    TestEnvironment::spin(200ms);
    EXPECT_TRUE(textInput.typed.isEmpty());
}

// A press shorter than half a second is no dictation: only the toast, at its release. Nothing
// of it left the machine, played or showed; exactly half a second counts.
TEST_F(CoordinatorTest, APressTooShortIsDiscardedAndExactlyHalfASecondCounts)
{
    answerWith(QStringLiteral("不该出现"));
    for (const std::chrono::milliseconds held : {100ms, 300ms, 450ms}) {
        SCOPED_TRACE(held.count());
        keyDown();
        ASSERT_TRUE(waitUntil([&] { return realtime.audio->isRunning(); })) << "the microphone runs from the press";
        ASSERT_TRUE(realtime.audio->feed(QByteArray(3200, '\x01')));
        scheduler.advance(held);
        release();
        EXPECT_EQ(overlay.take(), (QStringList{"showWindow", "toast " + kTooShort}));
        EXPECT_EQ(overlay.toastSeconds, 2.5);
        EXPECT_FALSE(coordinator().isRealtimeRecognizing());
        EXPECT_EQ(coordinator().realtimeRecognizer(), nullptr);
        EXPECT_FALSE(coordinator().isRecordingLimitPending());
        EXPECT_FALSE(realtime.audio->isRunning());
    }
    TestEnvironment::spin(300ms);
    EXPECT_TRUE(realtime.engine.sessions().isEmpty()) << "no session, no audio sent";
    EXPECT_EQ(sounds, 0);
    EXPECT_TRUE(textInput.typed.isEmpty());

    answerWith(QStringLiteral("正好半秒。"));
    dictate(500ms);
    ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
    EXPECT_EQ(textInput.typed, QStringList{"正好半秒。"});
    EXPECT_TRUE(realtime.engine.sessions()[0].receivedEnd());
    EXPECT_FALSE(coordinator().isRealtimeRecognizing());
    EXPECT_EQ(overlay.toasts(), QStringList());
    EXPECT_EQ(overlay.log.filter(QRegularExpression("^(startLiveRecording|finishRecognizing)")),
              (QStringList{"startLiveRecording", "finishRecognizing"}));
}

// The cue and the listening overlay come when the press becomes a dictation, not when the
// engine has answered.
TEST_F(CoordinatorTest, TheStartSoundPlaysWhenThePressBecomesADictation)
{
    keyDown();
    scheduler.advance(DictationLimits::ShortestPress - 1ms);
    EXPECT_EQ(sounds, 0);
    EXPECT_TRUE(overlay.log.isEmpty()) << overlay.log.join(", ").toStdString();
    scheduler.advance(1ms);
    EXPECT_EQ(sounds, 1) << "at once, before the session is up";
    EXPECT_EQ(overlay.log, QStringList{"startLiveRecording"});
    ASSERT_TRUE(waitForStream());
    EXPECT_EQ(sounds, 1) << "once";
}

// The wall clock stepped while the key is held changes nothing about how long it was held.
TEST_F(CoordinatorTest, APressIsAsLongAsItIsHeldWhateverTheWallClockDoes)
{
    struct Case {
        std::chrono::milliseconds held;
        std::chrono::milliseconds step;
        bool dictated;
    };
    const Case cases[] = {{1s, -1h, true}, {100ms, 1h, false}};
    for (const Case& c : cases) {
        overlay.take();
        textInput.typed.clear();
        answerWith(QStringLiteral("按住了。"));
        const qsizetype sessions = realtime.engine.sessions().size();
        keyDown();
        scheduler.advance(c.held);
        if (c.dictated) {
            ASSERT_TRUE(waitForStream(int(sessions) + 1));
            ASSERT_TRUE(speak());
        }
        wallClockStep += c.step;
        release();
        if (c.dictated) {
            ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); })) << c.step.count();
            EXPECT_EQ(overlay.toasts(), QStringList()) << c.step.count();
        } else {
            EXPECT_EQ(overlay.toasts(), QStringList{kTooShort}) << c.step.count();
            EXPECT_EQ(realtime.engine.sessions().size(), sessions);
            EXPECT_TRUE(textInput.typed.isEmpty());
        }
        ASSERT_TRUE(waitUntil([&] { return !coordinator().isRealtimeRecognizing(); }));
    }
}

TEST_F(CoordinatorTest, PartialTextsShowInTheStrip)
{
    press();
    ASSERT_TRUE(waitForStream());
    realtime.engine.sendText(realtime.engine.sentenceReply(0, 0, QStringLiteral("你好")));
    ASSERT_TRUE(waitUntil([&] { return overlay.log.contains("updateLiveText 你好"); }));
    EXPECT_TRUE(log().contains(QStringLiteral("[Realtime-Diag] onPartialText 触发: 长度 2\n")));
}

// The limit stops the stream while the key is held; its text is typed once the key is up (no
// key is posted over the user's), or once the key has stayed down for the wait's bound.
TEST_F(CoordinatorTest, TheLimitStopsTheStreamAndItsTextWaitsForTheKeyUp)
{
    answerWith(QStringLiteral("三分钟。"));
    press();
    ASSERT_TRUE(waitForStream());
    ASSERT_TRUE(speak());
    EXPECT_TRUE(coordinator().isRecordingLimitPending());
    scheduler.advance(179s);
    EXPECT_FALSE(realtime.engine.sessions()[0].receivedEnd());
    scheduler.advance(1s);
    EXPECT_TRUE(coordinator().isRecordingHandledByTimeout());
    EXPECT_EQ(overlay.calls("showWaitingForResult").size(), 1) << "the strip waits as after a key up";
    ASSERT_TRUE(waitUntil([&] { return !coordinator().isRealtimeRecognizing(); })) << "the final text came";
    TestEnvironment::spin(200ms);
    EXPECT_TRUE(textInput.typed.isEmpty()) << "nothing is typed while the key is held";

    scheduler.advance(20s);
    const qsizetype sessions = realtime.engine.sessions().size();
    release(); // at 200 s: the text is typed; the key up itself is only logged
    EXPECT_EQ(textInput.typed, QStringList{"三分钟。"});
    EXPECT_TRUE(log().contains(QStringLiteral("录音已被超时机制处理，跳过热键弹起处理")));
    EXPECT_FALSE(coordinator().isRecordingHandledByTimeout());
    EXPECT_EQ(realtime.engine.sessions().size(), sessions);

    // Held on and on: the text waits no longer than the bound.
    answerWith(QStringLiteral("一直按着。"));
    press();
    ASSERT_TRUE(waitForStream(2));
    scheduler.advance(AppSetupHelper::RecordingLimit);
    ASSERT_TRUE(waitUntil([&] { return !coordinator().isRealtimeRecognizing(); }));
    TestEnvironment::spin(100ms);
    EXPECT_EQ(textInput.typed.size(), 1);
    scheduler.advance(TypingOrder::HeldKeysWait);
    EXPECT_EQ(textInput.typed.value(1), QStringLiteral("一直按着。"));
    release();
    EXPECT_EQ(textInput.typed.size(), 2);

    answerWith(QStringLiteral("下一次。"));
    dictate(1s);
    ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == 3; }));
    EXPECT_EQ(textInput.typed.last(), QStringLiteral("下一次。"));
}

// The limit has ended the dictation while its key is still held: another key going down then
// makes no shortcut of a dictation under way, and what was said before the limit is typed.
TEST_F(CoordinatorTest, AKeyGoingDownAfterTheLimitLeavesTheTextToCome)
{
    press();
    ASSERT_TRUE(waitForStream());
    ASSERT_TRUE(speak());
    scheduler.advance(AppSetupHelper::RecordingLimit);
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions()[0].receivedEnd(); }));
    coordinator().generalModeKeyCancelled(QStringLiteral("right_control"), ShortcutManager::Interruption::Key);
    realtime.engine.sendText(realtime.engine.sentenceReply(0, 1, QStringLiteral("三分钟的话。"), true), 0);
    ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
    EXPECT_EQ(textInput.typed, QStringList{"三分钟的话。"});
    EXPECT_FALSE(coordinator().isRealtimeRecognizing());
}

TEST_F(CoordinatorTest, WithoutASignedInUserOnlyTheToastShows)
{
    settings().remove(UserManager::PhoneKey);
    press();
    scheduler.advance(1s);
    release();
    TestEnvironment::spin(200ms);
    EXPECT_EQ(overlay.toasts(), QStringList{"你还没登录，先登录再试试"});
    EXPECT_TRUE(overlay.calls("startLiveRecording").isEmpty());
    EXPECT_TRUE(realtime.engine.sessions().isEmpty());
    EXPECT_EQ(realtime.audio->starts, 0);
    EXPECT_EQ(sounds, 0);
    EXPECT_FALSE(coordinator().isRecordingLimitPending());
    EXPECT_TRUE(log().contains(QStringLiteral("[Realtime-Diag] isRealtimeRecognizing 为 false，跳过 stop")));
}

// What interrupts the held key, and when: another key (Control+C) or a modifier within the grace
// is a shortcut being made, and so is another key before the press is a dictation: nothing of the
// press leaves the machine or shows. A modifier after the grace ends it as a release would (too
// short before half a second); another key or the screen's lock after it ends the stream without
// a result. The press after it dictates.
TEST_F(CoordinatorTest, AnInterruptedPressEndsAsItsKindAndTimeSayAndThePressAfterItDictates)
{
    using By = ShortcutManager::Interruption;
    struct Case {
        By by;
        std::chrono::milliseconds at; // after key down
        QStringList overlayCalls;
        QStringList toasts;
    };
    const Case cases[] = {
        {By::Key, 150ms, {}, {}},
        {By::Key, 400ms, {}, {}},
        {By::Modifier, 150ms, {}, {}},
        {By::Modifier, 400ms, {}, {kTooShort}},
        {By::Key, 700ms, {"startLiveRecording", "resetToInitialState"}, {}},
        {By::Lock, 700ms, {"startLiveRecording", "resetToInitialState"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2 ms").arg(int(c.by)).arg(c.at.count()).toStdString());
        overlay.take();
        textInput.typed.clear();
        const qsizetype sessions = realtime.engine.sessions().size();
        const int soundsBefore = sounds;
        const bool streamUp = c.at >= DictationLimits::ShortestPress;
        answerWith(QStringLiteral("不该出现"));
        keyDown();
        ASSERT_TRUE(waitUntil([&] { return realtime.audio->isRunning(); })) << "the microphone runs from the press";
        ASSERT_TRUE(realtime.audio->feed(QByteArray(3200, '\x01')));
        scheduler.advance(std::min(c.at, DictationLimits::ShortestPress));
        if (streamUp) {
            ASSERT_TRUE(waitForStream(int(sessions) + 1));
            scheduler.advance(c.at - DictationLimits::ShortestPress);
        }
        coordinator().generalModeKeyCancelled(QStringLiteral("right_control"), c.by);
        EXPECT_FALSE(coordinator().isRealtimeRecognizing());
        EXPECT_FALSE(coordinator().isRecordingLimitPending());
        EXPECT_FALSE(realtime.audio->isRunning());
        release(); // the manager sends none after an interruption; one that came anyway ends nothing
        scheduler.advance(1s);
        TestEnvironment::spin(300ms);
        EXPECT_EQ(overlay.log.filter(QRegularExpression("^(startLiveRecording|resetToInitialState|finishRecognizing)")),
                  c.overlayCalls);
        EXPECT_EQ(overlay.toasts(), c.toasts);
        EXPECT_EQ(sounds, soundsBefore + (streamUp ? 1 : 0));
        EXPECT_TRUE(textInput.typed.isEmpty());
        EXPECT_TRUE(server().requests("qasr/recognize/update").isEmpty());
        if (!streamUp) {
            EXPECT_EQ(realtime.engine.sessions().size(), sessions) << "no session was opened";
        } else {
            ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions().value(int(sessions)).disconnected; }));
            EXPECT_FALSE(realtime.engine.sessions()[sessions].receivedEnd());
        }
        EXPECT_FALSE(log().contains(QStringLiteral("[ERROR]")));
    }

    answerWith(QStringLiteral("照常听写。"));
    dictate(600ms);
    ASSERT_TRUE(waitUntil([&] { return !textInput.typed.isEmpty(); }));
    EXPECT_EQ(textInput.typed, QStringList{"照常听写。"});

    // A modifier joining a dictation after the grace ends it as its release.
    answerWith(QStringLiteral("加了 Shift。"));
    press();
    ASSERT_TRUE(waitForStream(int(realtime.engine.sessions().size()) + 1));
    ASSERT_TRUE(speak());
    scheduler.advance(500ms);
    coordinator().generalModeKeyCancelled(QStringLiteral("right_control"), By::Modifier);
    ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == 2; }));
    EXPECT_EQ(textInput.typed.last(), QStringLiteral("加了 Shift。"));
}

// The other trigger goes down while a dictation is held (the middle button under the hot key):
// the held one ends without a result, and once the new press is over the overlay is idle, not
// listening for a dictation that has gone.
TEST_F(CoordinatorTest, APressReplacingAHeldDictationLeavesTheOverlayIdle)
{
    answerWith(QStringLiteral("不该出现"));
    press();
    ASSERT_TRUE(waitForStream());
    ASSERT_TRUE(speak());
    coordinator().generalModeKeyDown(QStringLiteral("right_control"), DictationPress::Trigger::MiddleButton);
    scheduler.advance(100ms);
    coordinator().generalModeKeyCancelled(QStringLiteral("right_control"), ShortcutManager::Interruption::Key);
    ASSERT_TRUE(streamEnded());
    EXPECT_FALSE(realtime.engine.sessions()[0].receivedEnd());
    const QStringList states =
        overlay.log.filter(QRegularExpression("^(startLiveRecording|resetToInitialState|finishRecognizing)"));
    EXPECT_EQ(states.value(states.size() - 1), QStringLiteral("resetToInitialState")) << states.join(", ").toStdString();
    EXPECT_TRUE(overlay.toasts().isEmpty());
    TestEnvironment::spin(200ms);
    EXPECT_TRUE(textInput.typed.isEmpty());
}

// A dictation whose key is up keeps its session until its final text; the next press starts its
// own at once. Texts are typed in press order, and none while the key is held.
TEST_F(CoordinatorTest, ASecondPressLeavesAFinishingDictationItsTextTypedFirst)
{
    const auto final = [&](const char* text) { return realtime.engine.sentenceReply(0, 1, QString::fromUtf8(text), true); };
    dictate(1s); // no reply to the end message: the first stream waits for its result
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions()[0].receivedEnd(); }));

    press();
    ASSERT_TRUE(waitForStream(2)) << "the next press starts its own session at once";
    EXPECT_FALSE(realtime.engine.sessions()[0].disconnected) << "the first keeps its session";
    EXPECT_EQ(overlay.calls("startLiveRecording").size(), 2);
    realtime.engine.sendText(final("第一次。"), 0); // comes while the second key is held
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions()[0].disconnected; }));
    TestEnvironment::spin(200ms);
    EXPECT_TRUE(textInput.typed.isEmpty()) << "nothing is typed while the key is held";
    EXPECT_TRUE(overlay.calls("finishRecognizing").isEmpty()) << "the second press keeps the overlay";
    answerWith(QStringLiteral("第二次。"));
    ASSERT_TRUE(speak());
    scheduler.advance(1s);
    release();
    EXPECT_EQ(textInput.typed, QStringList{"第一次。"}) << "typed at the key up";
    ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == 2; }));
    EXPECT_EQ(textInput.typed, (QStringList{"第一次。", "第二次。"}));

    // The later press's final text comes first: it waits for the earlier one's.
    realtime.engine.repliesAfterEnd.clear();
    dictate(1s);
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions()[2].receivedEnd(); }));
    answerWith(QStringLiteral("第四次。"));
    dictate(1s);
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions()[3].disconnected; }));
    TestEnvironment::spin(200ms);
    EXPECT_EQ(textInput.typed.size(), 2);
    realtime.engine.sendText(final("第三次。"), 2);
    ASSERT_TRUE(waitUntil([&] { return textInput.typed.size() == 4; }));
    EXPECT_EQ(textInput.typed.mid(2), (QStringList{"第三次。", "第四次。"}));
    EXPECT_FALSE(coordinator().isRealtimeRecognizing());
}

TEST_F(CoordinatorTest, ALateStartFailureOfACancelledStreamChangesNothing)
{
    realtime.audio->holdStarts = true; // the first stream's microphone does not answer yet
    press();
    ASSERT_TRUE(waitUntil([&] { return realtime.audio->isStarting(); }));
    scheduler.advance(100ms);
    coordinator().generalModeKeyCancelled(QStringLiteral("right_control"), ShortcutManager::Interruption::Key);
    release(); // torn down while its start waits
    realtime.audio->holdStarts = false;
    press();
    // The first press's connection waited for its microphone: only the second reached the engine.
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions().size() == 1 && realtime.audio->isRunning(); }));
    TestEnvironment::spin(200ms); // the first start's sessionClosed has arrived
    EXPECT_TRUE(coordinator().isRealtimeRecognizing());
    EXPECT_EQ(overlay.toasts(), QStringList());
    EXPECT_TRUE(overlay.calls("finishRecognizing").isEmpty());
    EXPECT_EQ(sounds, 2);
}

TEST_F(CoordinatorTest, StartAndStreamFailuresEndTheDictationWithTheirTexts)
{
    realtime.audio->startError = Error{.domain = "AudioCapture", .code = 3, .description = " \n "};
    press();
    ASSERT_TRUE(waitUntil([&] { return !overlay.toasts().isEmpty(); }));
    EXPECT_EQ(overlay.toasts(), QStringList{"启动失败"});
    EXPECT_FALSE(coordinator().isRealtimeRecognizing());
    EXPECT_EQ(overlay.calls("finishRecognizing").size(), 1);
    EXPECT_EQ(sounds, 1) << "the cue came with the dictation";
    release();

    realtime.audio->startError.reset();
    overlay.take();
    press();
    // The session under way: the microphone's check has let it connect.
    ASSERT_TRUE(waitUntil([&] { return sounds == 2 && realtime.audio->isRunning() && !realtime.engine.sessions().isEmpty(); }));
    realtime.audio->reportError(Error{.domain = "AudioCapture", .code = 6, .description = "设备已拔出"});
    ASSERT_TRUE(waitUntil([&] { return !overlay.toasts().isEmpty(); }));
    EXPECT_EQ(overlay.toasts(), QStringList{"识别失败: 设备已拔出"});
    EXPECT_FALSE(coordinator().isRealtimeRecognizing());
    scheduler.advance(1s);
    release();
    TestEnvironment::spin(400ms);
    EXPECT_TRUE(textInput.typed.isEmpty());
}

TEST_F(CoordinatorTest, TheEngineTypeAndTheSoundFollowTheSettings)
{
    dictate(1s);
    EXPECT_TRUE(realtime.engine.sessions()[0].requestUrl.query().contains("engine_model_type=16k_zh_en_2.0"));
    EXPECT_EQ(sounds, 1);

    settings().setString("/vorlin/current_qasr_type", "16k_zh_en_speaker_2.0");
    settings().setString("/audio/enable_sound_effects", "false");
    press();
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions().size() == 2 && realtime.audio->isRunning(); }));
    TestEnvironment::spin(100ms);
    EXPECT_TRUE(realtime.engine.sessions()[1].requestUrl.query().contains("engine_model_type=16k_zh_en_speaker_2.0"));
    EXPECT_EQ(sounds, 1);
}

TEST_F(CoordinatorWithBadCredentialsTest, AStartThatTheCredentialsStopNamesTheFileAndItsKey)
{
    press();
    ASSERT_TRUE(waitUntil([&] { return !overlay.toasts().isEmpty(); }));
    const QString file = u"~"_s + AppConfig::path().mid(QDir::homePath().size());
    EXPECT_EQ(overlay.toasts(), QStringList{u"启动失败: 配置文件 %1 中的 \"realtime_secret_key\" 只能包含字母和数字"_s.arg(file)});
    EXPECT_TRUE(realtime.engine.sessions().isEmpty()) << "nothing is signed with them";
    release();
}

// A key down taken 0.3 s late is a dictation 0.2 s later, half a second after the key went down;
// a 0.45 s press whose release is taken 0.3 s late is too short all the same.
TEST_F(CoordinatorWithLateInputTest, APressIsTimedFromItsKeyEventsNotFromTheirHandling)
{
    inputAt = at(-300ms);
    keyDown();
    inputAt.reset();
    scheduler.advance(199ms);
    EXPECT_EQ(sounds, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(sounds, 1) << "half a second after the key went down";
    release();
    ASSERT_TRUE(waitForStream());

    overlay.take();
    inputAt = at(0ms);
    keyDown();
    inputAt = at(450ms);
    scheduler.advance(DictationLimits::ShortestPress + 250ms); // the release waits, untaken
    EXPECT_EQ(overlay.toasts(), QStringList());
    release();
    inputAt.reset();
    EXPECT_EQ(overlay.toasts(), QStringList{kTooShort});
}
