// A whole dictation and an assistant press on the desktop: XTest keys, the sound server's
// microphone, the overlay's windows, the fake engine and the fake API server.
#include "app/x11/DesktopFixture.h"

#include "app/AppDelegate.h"
#include "app/DictationMessages.h"
#include "app/StatusMenuBuilder.h"
#include "support/KeyboardGrabber.h"
#include "ui/onboarding/CompleteViewText.h"
#include "ui/settings/GeneralSettingsViewModel.h"
#include "ui/overlay/LiveRecordingView.h"
#include "ui/tutorial/TutorialViewModel.h"
#include "util/FileUtils.h"
#include "util/HotkeyDisplayHelper.h"

#include <QAction>
#include <QMenu>

#include <QFile>
#include <QElapsedTimer>
#include <QJsonObject>

#include <thread>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

using Kind = FloatingWindowController::OverlayState::Kind;

// Adds waits and reads of the overlay to the desktop fixture. Presses are handled asynchronously,
// so a test waits for a state instead of reading it straight after a key event.
class DictationOnXTest : public DesktopFixture {
protected:
    bool overlayShows(Kind kind) { return waitUntil([&] { return overlay->overlayState().kind == kind; }); }
    QString liveText() const
    {
        // There may be no content view yet, or one that is not showing a live recording. Both give
        // an empty string, which lets liveText() be polled inside waitUntil.
        const LiveRecordingView* view = overlay->contentView() ? overlay->contentView()->liveRecordingView() : nullptr;
        return view ? view->text() : QString();
    }
};

} // namespace

// Follows one dictation through every stage: key down, stream start, audio at the engine, interim
// text on the overlay, release, final text in the field, and the report to the API server.
TEST_F(DictationOnXTest, AHeldHotKeyStreamsTheMicrophoneAndTypesTheFinalText)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = "开头："});
    ASSERT_TRUE(target.isReady());
    settings().setString("/vorlin/hotkey/start", "right_control");
    coordinator().registerShortcuts();
    // Set before the key goes down, because the engine sends this as soon as it is told that the
    // audio has ended.
    realtime.engine.repliesAfterEnd = {realtime.engine.sentenceReply(0, 1, "你好世界。", true)};

    QElapsedTimer held;
    m_x.key(key(XK_Control_R), true);
    held.start();
    ASSERT_TRUE(overlayShows(Kind::LiveRecording));
    EXPECT_EQ(overlay->overlayState().width, 180);
    ASSERT_TRUE(waitUntil([&] { return sounds == 1; })) << "the stream started";
    microphone.write(speech(1000ms)); // after the start: the FIFO source is not paced
    // 16000 bytes are 8000 samples, half of the second that was written, so the wait does not
    // depend on the last buffers getting through. value(0) yields an empty session while none is
    // open, where indexing would fail.
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions().value(0).pcm().size() >= 16000; }))
        << realtime.engine.sessions().value(0).pcm().size() << " bytes reached the engine";
    // An interim sentence, sent while the key is still down. It must reach the overlay, while the
    // field later shows the final sentence and not this one as well.
    realtime.engine.sendText(realtime.engine.sentenceReply(0, 0, "你好"));
    ASSERT_TRUE(waitUntil([&] { return liveText() == "你好"; }));
    // Keeps the hold above the half second under which a press counts as too short, however
    // quickly the waits before it finished.
    ASSERT_TRUE(waitUntil([&] { return held.elapsed() >= 600; }));
    m_x.key(key(XK_Control_R), false);

    EXPECT_TRUE(target.waitForText("开头：你好世界。"));
    // Both requests follow the typing at their own pace. Waiting for them here also makes the
    // index [0] below valid.
    ASSERT_TRUE(waitUntil([&] {
        return !server().requests("qasr/recognize/update").isEmpty() && !server().requests("auth/mev2").isEmpty();
    }));
    const QJsonObject update = server().requests("qasr/recognize/update")[0].json();
    EXPECT_EQ(update.value("text_input_method"), "accessibility");
    // The four characters of 你好世界 and the full stop make 5.
    EXPECT_EQ(update.value("words_count"), 5);
    EXPECT_FALSE(update.value("app_id").toString().isEmpty()) << "the target's application";
    EXPECT_TRUE(overlayShows(Kind::SmallIdle));
}

// Two recorders share one microphone here: the assistant's short one and a long one started in the
// middle of the press. The test shows that the press sends its own file and leaves the other
// recorder running.
TEST_F(DictationOnXTest, TheAssistantSendsThisPressesOwnRecordingBesideALongOne)
{
    // The range is start and end, counted from zero: 请改写 takes 0 to 2, so 3 to 8 covers the five
    // characters 选中的句子.
    TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = "请改写选中的句子", .selection = std::pair(3, 8)});
    ASSERT_TRUE(target.isReady());
    settings().setString("/vorlin/hotkey/assistant_mode", "left_option");
    coordinator().registerShortcuts();
    server().setReply("POST", "qasr/recognize_assistant", FakeApiServer::json(R"({"code":0,"data":{"text":"改好的句子"}})"));
    // Correction is switched on so that the missing rewrite request checked at the end means
    // something: the assistant's answer is typed without passing through it.
    settings().setBool("/vorlin/text_correction/enabled", true);
    settings().setString("/vorlin/output/language", "default");

    QElapsedTimer held;
    m_x.key(key(XK_Alt_L), true);
    held.start();
    ASSERT_TRUE(overlayShows(Kind::LargeRecording));
    // A long recording begins on another recorder while the instruction is spoken.
    AudioRecorder longRecorder(recorderDependencies());
    const QString longPath = FileUtils::longAudioDirectory() + QStringLiteral("/long.m4a");
    ASSERT_TRUE(longRecorder.startRecording(longPath));
    microphone.write(speech(1000ms));
    // The FIFO must be drained before the release, or part of the instruction could still be
    // waiting in it when the recording ends.
    ASSERT_TRUE(microphone.waitUntilRead());
    // 0.9 s leaves some slack below the 1 s of speech written. The second condition keeps the
    // press itself well beyond a short one.
    ASSERT_TRUE(waitUntil([&] { return longRecorder.recordedDuration() >= 0.9 && held.elapsed() >= 1200; }));
    m_x.key(key(XK_Alt_L), false);

    EXPECT_TRUE(target.waitForText("请改写改好的句子")) << "the answer replaces the selection";
    EXPECT_TRUE(longRecorder.isRecording()) << "the long recording goes on";
    const auto requests = server().requests("qasr/recognize_assistant");
    ASSERT_EQ(requests.size(), 1);
    // The upload is a multipart form; indexing its parts by name makes the checks independent of
    // their order.
    QHash<QByteArray, QByteArray> fields;
    for (const auto& part : requests[0].parts())
        fields.insert(part.name, part.value);
    EXPECT_EQ(fields.value("source_text"), QByteArray("选中的句子"));
    EXPECT_GT(fields.value("file").size(), 1000);
    // An MP4 file opens with a four-byte box size followed by the type "ftyp", so bytes 4 to 7
    // show that a real container was sent and not raw samples.
    EXPECT_EQ(fields.value("file").mid(4, 4), "ftyp");
    // Without this, an empty list would let the loop below pass having checked nothing.
    ASSERT_FALSE(assistantFiles.isEmpty());
    for (const QString& path : assistantFiles)
        EXPECT_FALSE(QFile::exists(path)) << "the press's file is gone: " << path.toStdString();
    // An absence can't be waited for, so the event loop runs a while to let an unwanted request
    // turn up before the lists are read.
    TestEnvironment::spin(300ms);
    for (const QString& path : {QStringLiteral("qasr/rewrite"), QStringLiteral("translation/translate"),
                                QStringLiteral("qasr/recognize/update")})
        EXPECT_TRUE(server().requests(path).isEmpty()) << path.toStdString();
    EXPECT_FALSE(coordinator().isAssistantMode());
    longRecorder.stopRecording();
}

// Covers the case where no hot key is stored: the key that really fires and the key named by the
// onboarding page, tutorial, settings page and status menu must be the same one.
TEST_F(DictationOnXTest, WithoutAReadableFnTheDefaultKeyInEffectFiresAndEveryPageNamesIt)
{
    // The premise of the whole test. Were this key type available, the default in effect could be
    // another key and the names below would not apply.
    ASSERT_FALSE(registry().isKeyTypeAvailable(0));
    coordinator().registerShortcuts(); // nothing stored for the general key
    m_x.key(key(XK_Control_R), true);
    ASSERT_TRUE(overlayShows(Kind::LiveRecording));
    // The release waits for the session, so what is shown to fire is a real stream and not just an
    // overlay change.
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions().size() == 1; })) << "the stream started";
    m_x.key(key(XK_Control_R), false);
    EXPECT_TRUE(overlayShows(Kind::SmallIdle));

    EXPECT_EQ(CompleteViewText::hotkeyLabel(settings()), "Right Control");
    // The callbacks do nothing and the overlay frame is empty, since only the label is read from
    // this model.
    const TutorialViewModel tutorial(false, std::nullopt,
                                     {.scheduleOnMain = &Dispatch::scheduleOnMain,
                                      .overlayFrame = [] { return std::optional<QRectF>(); },
                                      .highlightOverlay = [] {},
                                      .print = [](const QString&) {}});
    EXPECT_EQ(tutorial.hotkeyLabel(), "Right Control");
    const SettingsDependencies noEffects;
    const GeneralSettingsViewModel settingsPage(noEffects);
    EXPECT_EQ(HotkeyDisplayHelper::displayName(settingsPage.selectedHotkey()), "Right Control");
    AppDelegate delegate({});
    const std::unique_ptr<QMenu> menu = StatusMenuBuilder::buildStatusMenu(delegate, inputManager(), registry());
    QStringList checked;
    for (const QAction* action : menu->findChildren<QAction*>()) {
        // Other checkable entries may be ticked too. Those without data are left out, and the
        // check below asks for membership in the list, not for an exact match.
        if (action->isChecked() && action->data().isValid())
            checked.append(action->text());
    }
    EXPECT_TRUE(checked.contains("Right Control")) << checked.join(", ").toStdString();
    // Showing or using the default must not write it to the store, or it would look like the
    // user's own choice from then on.
    EXPECT_EQ(settings().string("/vorlin/hotkey/start"), std::nullopt) << "nothing stored";
}

// Two presses of the same key with opposite outcomes: the first becomes a chord and is dropped,
// the second is held alone and dictates. The second also proves the first, because its text
// replaces what Control+A selected.
TEST_F(DictationOnXTest, ControlAWithAControlHotKeyIsTheApplicationsShortcutAndAPlainHoldDictates)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = "开头："});
    ASSERT_TRUE(target.isReady());
    settings().setString("/vorlin/hotkey/start", "left_control");
    coordinator().registerShortcuts();
    realtime.engine.repliesAfterEnd = {realtime.engine.sentenceReply(0, 1, "照常听写。", true)};

    const int control = key(XK_Control_L);
    m_x.key(control, true);
    ASSERT_TRUE(overlayShows(Kind::LiveRecording));
    // Tapped only once the recording overlay shows, so the chord has to call off a press that is
    // already under way.
    m_x.tap(key(XK_a));
    m_x.key(control, false);
    EXPECT_TRUE(overlayShows(Kind::SmallIdle));
    // The overlay may go idle before the recognition has wound down; the second press must not
    // meet the remains of the first.
    ASSERT_TRUE(waitUntil([&] { return !coordinator().isRealtimeRecognizing(); }));
    TestEnvironment::spin(500ms);
    EXPECT_TRUE(windows.toasts.isEmpty()) << windows.toasts.join(", ").toStdString();
    // The cancelled press may or may not have got as far as opening a session. Either is accepted
    // as long as the engine was not told to finish, which is what would bring a result.
    EXPECT_TRUE(realtime.engine.sessions().isEmpty() || !realtime.engine.sessions()[0].receivedEnd())
        << "no result was asked for";
    EXPECT_TRUE(server().requests("qasr/recognize/update").isEmpty());

    QElapsedTimer held;
    m_x.key(control, true);
    held.start();
    // The chord may have left no session or one, so the wait is for one more than are there now:
    // with 1 present it waits for 2.
    const int session = int(realtime.engine.sessions().size());
    ASSERT_TRUE(waitUntil([&] { return int(realtime.engine.sessions().size()) == session + 1; }));
    // At least one, not exactly one, because the cancelled press may have played the cue as well.
    ASSERT_TRUE(waitUntil([&] { return sounds >= 1; })) << "the stream started";
    microphone.write(speech(700ms));
    ASSERT_TRUE(waitUntil([&] { return held.elapsed() >= 700; }));
    m_x.key(control, false);
    // The expected text lacks 开头：. Had the A not reached the field, the dictated sentence would
    // have been added to the old text.
    EXPECT_TRUE(target.waitForText("照常听写。")) << "Control+A reached the field: its text was selected, and replaced";
    EXPECT_TRUE(windows.toasts.isEmpty());
}

// Both hot keys are pressed under a running locker, with speech at the microphone and a reply
// ready at the engine, so a press that got through would leave a trace in at least one of the
// checks.
TEST_F(DictationOnXTest, UnderALockerThatHoldsTheKeyboardNoHotKeyStartsAnything)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = "开头："});
    ASSERT_TRUE(target.isReady());
    settings().setString("/vorlin/hotkey/start", "right_control");
    settings().setString("/vorlin/hotkey/assistant_mode", "left_option");
    coordinator().registerShortcuts();
    realtime.engine.repliesAfterEnd = {realtime.engine.sentenceReply(0, 1, "不该出现。", true)};
    I3Lock locker;
    // The locker needs time to take the keyboard. A key pressed before that would be an ordinary
    // press and make the test fail for the wrong reason.
    ASSERT_TRUE(waitUntil([] { return ScreenLockPolicy::shared().isLocked(); }));
    for (const quint32 hotKey : {XK_Control_R, XK_Alt_L}) {
        SCOPED_TRACE(hotKey == XK_Control_R ? "dictation key" : "assistant key");
        m_user.key(key(hotKey), true);
        microphone.write(speech(700ms));
        // Longer than the half second that makes a press a dictation, so its length can't be the
        // reason that nothing happens.
        TestEnvironment::spin(800ms);
        EXPECT_NE(overlay->overlayState().kind, Kind::LiveRecording);
        m_user.key(key(hotKey), false);
        TestEnvironment::spin(500ms);
    }
    // Checked after both presses, so one set of checks covers the dictation key and the assistant
    // key.
    EXPECT_EQ(sounds, 0);
    EXPECT_TRUE(realtime.engine.sessions().isEmpty()) << "nothing went to the engine";
    EXPECT_TRUE(assistantFiles.isEmpty()) << "nothing was recorded";
    EXPECT_TRUE(server().requests("qasr/recognize_assistant").isEmpty());
    EXPECT_EQ(target.field().text, "开头：");
}

// The user's keys on the server's own keyboard: a shortcut made with the assistant's keys reaches
// the application whole, and nothing of the assistant happens.
TEST_F(DictationOnXTest, ControlShiftTReachesTheApplicationAsControlShiftT)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Gtk, .text = "标签页"});
    ASSERT_TRUE(target.isReady());
    coordinator().registerShortcuts(); // the assistant on Control+Shift
    const int control = key(XK_Control_L), shift = key(XK_Shift_L);
    m_user.key(control, true);
    m_user.key(shift, true);
    TestEnvironment::spin(150ms); // the assistant's press has begun
    m_user.tap(key(XK_t));
    m_user.key(shift, false);
    m_user.key(control, false);
    // Gives a late toast, request or copy chord time to appear, since most of the checks below are
    // for things that must not happen.
    TestEnvironment::spin(800ms);

    // The modifiers are part of the reported event: a plain "press t" would mean that Control or
    // Shift had been lifted before T arrived.
    EXPECT_TRUE(waitUntil([&] { return target.keys().contains("press t control+shift"); }))
        << target.keys().join(", ").toStdString();
    const QStringList keys = target.keys();
    EXPECT_TRUE(keys.filter("press c").isEmpty()) << "no copy chord: " << keys.join(", ").toStdString();
    EXPECT_FALSE(coordinator().isAssistantMode());
    EXPECT_TRUE(windows.toasts.isEmpty()) << windows.toasts.join(", ").toStdString();
    EXPECT_TRUE(server().requests("qasr/recognize_assistant").isEmpty());
    EXPECT_EQ(overlay->overlayState().kind, Kind::SmallIdle);
}

// A plain Control+Shift hold is the assistant's for as long as the user holds it: no key of ours
// takes the user's keys up meanwhile.
TEST_F(DictationOnXTest, APlainControlShiftHoldKeepsTheAssistantUntilTheKeysGoUp)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Gtk, .text = "开头"});
    ASSERT_TRUE(target.isReady());
    coordinator().registerShortcuts();
    server().setReply("POST", "qasr/recognize_assistant", FakeApiServer::json(R"({"code":0,"data":{"text":"答"}})"));
    const int control = key(XK_Control_L), shift = key(XK_Shift_L);
    m_user.key(control, true);
    m_user.key(shift, true);
    ASSERT_TRUE(overlayShows(Kind::LargeRecording));
    microphone.write(speech(1000ms));
    ASSERT_TRUE(microphone.waitUntilRead());
    // Long enough for an early end of the hold to show, in the key state, the overlay or a
    // request.
    TestEnvironment::spin(1200ms);
    // Asks for the state of the user's device, where a synthetic release of either key would show.
    EXPECT_TRUE(m_user.isKeyDown(control) && m_user.isKeyDown(shift));
    EXPECT_TRUE(coordinator().isAssistantMode());
    EXPECT_EQ(overlay->overlayState().kind, Kind::LargeRecording) << "the hold was not ended under the user";
    // The recording is sent after the release, so a request at this point would mean that the
    // press had ended early.
    EXPECT_TRUE(server().requests("qasr/recognize_assistant").isEmpty());
    m_user.key(shift, false);
    m_user.key(control, false);
    ASSERT_TRUE(waitUntil([&] { return !server().requests("qasr/recognize_assistant").isEmpty(); }));
    // Nothing is selected in this target, so the answer is added after the existing text and
    // replaces nothing.
    EXPECT_TRUE(target.waitForText("开头答"));
}

// Right Control+C with Right Control as the dictation key is the application's shortcut: no
// session is opened, no audio leaves the machine, nothing is logged as an error.
TEST_F(DictationOnXTest, RightControlCOpensNoSessionAndSendsNoAudio)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Gtk, .text = "复制"});
    ASSERT_TRUE(target.isReady());
    settings().setString("/vorlin/hotkey/start", "right_control");
    coordinator().registerShortcuts();
    const int control = key(XK_Control_R);
    m_user.key(control, true);
    // Speech is ready from the start of the press, so silence can't be the reason that the engine
    // receives nothing.
    microphone.write(speech(300ms));
    TestEnvironment::spin(150ms); // a moment before C, as a hand takes
    m_user.tap(key(XK_c));
    m_user.key(control, false);
    // Well past the time at which a plain hold would have become a dictation, so a start that was
    // merely delayed would be seen too.
    TestEnvironment::spin(1000ms);

    EXPECT_TRUE(realtime.engine.sessions().isEmpty()) << "no engine session";
    EXPECT_EQ(sounds, 0);
    EXPECT_TRUE(windows.toasts.isEmpty()) << windows.toasts.join(", ").toStdString();
    EXPECT_EQ(overlay->overlayState().kind, Kind::SmallIdle);
    EXPECT_FALSE(log().contains("[ERROR]")) << log().toStdString();
    // The chord must also arrive with its modifier, which shows that the press was given up
    // without being taken from the application.
    EXPECT_TRUE(waitUntil([&] { return target.keys().contains("press c control"); }))
        << target.keys().join(", ").toStdString();
}

// Presses that are no dictation, on the user's own keyboard and mouse: a press shorter than half
// a second says only that it was, a middle click is a click, and while Caps Lock is on the hot key
// does not fire (its release neither). None opens a session, plays the cue or sends audio.
TEST_F(DictationOnXTest, APressThatIsNoDictationOpensNoSessionAndSendsNothing)
{
    settings().setString("/vorlin/hotkey/start", "right_control");
    // The middle button is made a trigger on purpose; without this setting a click would start
    // nothing whatever its length.
    settings().setString("/vorlin/hotkey/general_mouse_middle_trigger", "true");
    coordinator().registerShortcuts();
    const int control = key(XK_Control_R), capsLock = key(XK_Caps_Lock);
    // press performs the whole gesture, releases included; toasts is the exact list expected from
    // it, empty where the press must pass in silence.
    struct Case {
        const char* name;
        std::function<void()> press;
        QStringList toasts;
    };
    const Case cases[] = {
        {"a 0.45 s press",
         [&] {
             m_user.key(control, true);
             // 450 ms is 50 ms under the half-second limit, so the case fails if the limit is
             // lowered noticeably.
             TestEnvironment::spin(450ms);
             m_user.key(control, false);
         },
         {DictationMessages::TooShort}},
        {"a middle click", [&] { m_user.click(2); }, {}},
        {"a hold with Caps Lock on",
         [&] {
             // The first tap turns Caps Lock on and the last one turns it off again, so the lock
             // does not outlive the case.
             m_user.tap(capsLock);
             m_user.key(control, true);
             TestEnvironment::spin(800ms);
             m_user.key(control, false);
             // Lets the release be handled while Caps Lock is still on, since the release has to
             // be ignored as well as the press.
             TestEnvironment::spin(100ms);
             m_user.tap(capsLock);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list keeps growing over the life of the fixture, so it is emptied to compare one
        // case's toasts alone. The sounds are not reset, as they must stay at 0 throughout.
        windows.toasts.clear();
        microphone.write(speech(500ms));
        c.press();
        TestEnvironment::spin(700ms);
        EXPECT_EQ(windows.toasts, c.toasts);
        EXPECT_TRUE(realtime.engine.sessions().isEmpty()) << "no session, no audio sent";
        EXPECT_EQ(sounds, 0);
        EXPECT_EQ(overlay->overlayState().kind, Kind::SmallIdle);
        EXPECT_FALSE(coordinator().isRealtimeRecognizing());
    }
}

// Shift joining a held Right Control: within the grace a chord being built (Control+Shift+T
// reaches the application, nothing of ours happens); after it, the dictation ends as at its
// release, and the assistant, whose keys did not go down from nothing held, does not start.
TEST_F(DictationOnXTest, AModifierJoiningTheHotKeyEndsItAsItsTimeSays)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Gtk, .text = "开头"});
    ASSERT_TRUE(target.isReady());
    settings().setString("/vorlin/hotkey/start", "right_control");
    coordinator().registerShortcuts(); // the assistant on Control+Shift
    server().setReply("POST", "qasr/recognize_assistant", FakeApiServer::json(R"({"code":0,"data":{"text":"助手"}})"));
    realtime.engine.repliesAfterEnd = {realtime.engine.sentenceReply(0, 1, "听写。", true)};
    const int control = key(XK_Control_R), shift = key(XK_Shift_L);

    m_user.key(control, true);
    TestEnvironment::spin(120ms);
    m_user.key(shift, true);
    m_user.tap(key(XK_t));
    m_user.key(shift, false);
    m_user.key(control, false);
    EXPECT_TRUE(waitUntil([&] { return target.keys().contains("press t control+shift"); }))
        << target.keys().join(", ").toStdString();
    TestEnvironment::spin(700ms);
    EXPECT_TRUE(windows.toasts.isEmpty()) << windows.toasts.join(", ").toStdString();
    // Also what makes the second half simple: with no session left over, the next one is number 0
    // and the count to wait for is 1.
    EXPECT_TRUE(realtime.engine.sessions().isEmpty());
    EXPECT_FALSE(coordinator().isAssistantMode());
    EXPECT_EQ(sounds, 0);

    QElapsedTimer held;
    m_user.key(control, true);
    held.start();
    ASSERT_TRUE(waitUntil([&] { return sounds == 1 && realtime.engine.sessions().size() == 1; }));
    microphone.write(speech(700ms));
    // Well beyond the grace, so Shift now meets a running dictation and not a chord being built.
    ASSERT_TRUE(waitUntil([&] { return held.elapsed() >= 1000; }));
    m_user.key(shift, true); // joins the dictation
    // Both keys are released only further down, so the text arriving here shows that Shift itself
    // ended the dictation.
    EXPECT_TRUE(target.waitForText("开头听写。")) << "typed as after a release, the keys still down";
    ASSERT_TRUE(realtime.engine.sessions()[0].receivedEnd());
    EXPECT_FALSE(coordinator().isAssistantMode());
    m_user.key(shift, false);
    m_user.key(control, false);
    // Time for an assistant press to show itself, now that its two keys have been down together
    // and gone up.
    TestEnvironment::spin(500ms);
    EXPECT_TRUE(server().requests("qasr/recognize_assistant").isEmpty());
    EXPECT_TRUE(assistantFiles.isEmpty()) << "no instruction was recorded";
    EXPECT_TRUE(windows.toasts.isEmpty()) << windows.toasts.join(", ").toStdString();
}

// The cue plays when the press becomes a dictation, while a slow engine has not answered yet.
TEST_F(DictationOnXTest, TheStartSoundComesWithTheDictationNotWithTheEnginesAnswer)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = "开头："});
    ASSERT_TRUE(target.isReady());
    settings().setString("/vorlin/hotkey/start", "right_control");
    coordinator().registerShortcuts();
    // Two seconds puts the answer behind both the 1500 ms limit for the sound and the release at
    // about 1200 ms.
    realtime.engine.handshakeDelay = 2s;
    realtime.engine.repliesAfterEnd = {realtime.engine.sentenceReply(0, 1, "慢一点。", true)};

    QElapsedTimer held;
    m_user.key(key(XK_Control_R), true);
    held.start();
    microphone.write(speech(1000ms));
    ASSERT_TRUE(waitUntil([&] { return sounds == 1; }));
    // The handshake can't finish before 2000 ms, so a cue within 1500 ms can't have waited for it,
    // with 500 ms to spare.
    EXPECT_LT(held.elapsed(), 1500) << "not after the engine's handshake";
    EXPECT_EQ(overlay->overlayState().kind, Kind::LiveRecording);
    // The log line for a successful start stands for the engine's answer; its absence confirms
    // that the delay was still running when the cue came.
    EXPECT_FALSE(log().contains("realtimeRecognizer.start() 成功")) << "the engine had not answered";
    // The release normally falls inside the handshake as well, so the speech and the end of the
    // press have to be kept until the engine answers.
    ASSERT_TRUE(waitUntil([&] { return held.elapsed() >= 1200; }));
    m_user.key(key(XK_Control_R), false);
    EXPECT_TRUE(target.waitForText("开头：慢一点。"));
    // Checked again at the end, because the late answer must not play the cue a second time.
    EXPECT_EQ(sounds, 1);
}

// A locker that takes the keyboard while the key is held ends the dictation there: nothing said
// at the locked screen goes to the engine, and nothing is typed.
TEST_F(DictationOnXTest, ALockerStartingWhileTheKeyIsHeldEndsTheDictationWithoutAResult)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = "开头："});
    ASSERT_TRUE(target.isReady());
    settings().setString("/vorlin/hotkey/start", "right_control");
    coordinator().registerShortcuts();
    realtime.engine.repliesAfterEnd = {realtime.engine.sentenceReply(0, 1, "不该出现。", true)};

    m_user.key(key(XK_Control_R), true);
    ASSERT_TRUE(waitUntil([&] { return sounds == 1; }));
    microphone.write(speech(1000ms));
    // Makes sure that audio really was flowing. Otherwise the unchanged byte count below would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions().value(0).pcm().size() >= 16000; }));
    // Held by pointer so that the locker can be ended in the middle of the test, before the field
    // is read.
    auto locker = std::make_unique<I3Lock>();
    ASSERT_TRUE(waitUntil([] { return ScreenLockPolicy::shared().isLocked(); }));
    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions()[0].disconnected; })) << "the session ends under the lock";
    EXPECT_FALSE(coordinator().isRealtimeRecognizing());
    // Taken after the disconnection, when the count is final. The speech written next must leave
    // it as it is.
    const qsizetype sent = realtime.engine.sessions()[0].pcm().size();
    microphone.write(speech(1000ms)); // said at the locked screen
    TestEnvironment::spin(1000ms);
    // The release comes under the lock and must not be taken as the normal end of a dictation,
    // which would ask for the result.
    m_user.key(key(XK_Control_R), false);
    TestEnvironment::spin(500ms);
    EXPECT_EQ(realtime.engine.sessions().size(), 1);
    EXPECT_EQ(realtime.engine.sessions()[0].pcm().size(), sent);
    EXPECT_FALSE(realtime.engine.sessions()[0].receivedEnd()) << "no result was asked for";
    // The screen is unlocked and given time before the field is checked, so text held back until
    // the unlock would be caught too.
    locker.reset();
    TestEnvironment::spin(300ms);
    EXPECT_EQ(target.field().text, "开头：");
    EXPECT_TRUE(server().requests("qasr/recognize/update").isEmpty());
}

// The main thread is busy (a slow step of another part) while the user holds the key for 0.55 s:
// the press is as long as the keyboard says, a dictation, not one too short.
TEST_F(DictationOnXTest, AHoldWhileTheMainThreadIsBusyIsAsLongAsTheKeyWasHeld)
{
    settings().setString("/vorlin/hotkey/start", "right_control");
    coordinator().registerShortcuts();
    // Looked up before the thread starts, so the thread uses m_user alone while the main thread
    // keeps away from it.
    const int control = key(XK_Control_R);
    std::thread user([&] {
        m_user.key(control, true);
        // 50 ms above the half-second limit, so a small error in measuring the hold is enough to
        // turn it into a short press.
        std::this_thread::sleep_for(550ms);
        m_user.key(control, false);
    });
    // A plain sleep and not TestEnvironment::spin, which would let events be handled. At 1200 ms
    // it outlasts the 550 ms hold, so press and release are both waiting when the main thread
    // resumes.
    std::this_thread::sleep_for(1200ms); // busy: nothing of the main thread's runs meanwhile
    // Joined before the first ASSERT: a failed one returns from the test, and destroying a thread
    // that is still joinable ends the program.
    user.join();
    ASSERT_TRUE(waitUntil([&] { return sounds == 1 && realtime.engine.sessions().size() == 1; }))
        << windows.toasts.join(", ").toStdString();
    // The release was already waiting when the session began, so this shows that it is still acted
    // on and the session is not left open.
    EXPECT_TRUE(waitUntil([&] { return realtime.engine.sessions()[0].receivedEnd(); })) << "its text is asked for";
    EXPECT_FALSE(windows.toasts.contains(DictationMessages::TooShort));
}
