// Typing and the hot keys at once, on the desktop: the user's keys on the Xvfb keyboard device,
// a client that never reads a paste, the sound server's microphone and the fake engine.
#include "app/x11/DesktopFixture.h"

#include "app/DictationMessages.h"
#include "platform/x11/X11Pasteboard.h"
#include "textinput/x11/PastingClient.h"

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

class TypingThreadOnXTest : public DesktopFixture {};

const QString kFirst = QStringLiteral("粘贴中的第一句。");

// Waits, reading as another client, until the clipboard holds the text.
bool waitForClipboardText(const QString& text, std::chrono::milliseconds timeout)
{
    X11Pasteboard reader;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (reader.string(200ms) == text)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

} // namespace

// The first dictation's text is pasted into a client that never reads it, which keeps the paste
// waiting 1.5 s for the read. The user presses the hot key again meanwhile and holds it 0.6 s,
// speaking from key-down: the press is handled at once, so it is a dictation (not one too short),
// and the speech said from key-down reaches the engine. The keys go down from a thread of the
// test's own, whatever the main thread is doing.
TEST_F(TypingThreadOnXTest, APressWhileAPasteWaitsForItsReadIsHandledAtOnce)
{
    PastingClient target({.asksTargets = true}); // asks for the targets, never for the text
    ASSERT_TRUE(target.isReady());
    // Alt, which the paste's chord waits for: the chord goes only once the key is up.
    settings().setString("/vorlin/hotkey/start", "left_option");
    coordinator().registerShortcuts();
    const int hotKey = key(XK_Alt_L);
    realtime.engine.repliesAfterEnd = {realtime.engine.sentenceReply(0, 1, kFirst, true)};

    m_user.key(hotKey, true);
    ASSERT_TRUE(waitUntil([&] { return sounds == 1; })) << "the first dictation";
    TestEnvironment::spin(200ms);

    const QByteArray spoken = speech(600ms);
    std::atomic<bool> pressed = false, released = false;
    std::thread user([&] {
        // The paste is under way once our text is on the clipboard.
        if (!waitForClipboardText(kFirst, 10s))
            return;
        XTestInput keyboard(XTestInput::Source::UserDevices);
        keyboard.key(hotKey, true);
        pressed = true;
        std::this_thread::sleep_for(50ms); // the microphone opens with the press
        microphone.write(spoken);
        std::this_thread::sleep_for(550ms);
        keyboard.key(hotKey, false);
        released = true;
    });
    m_user.key(hotKey, false); // the first dictation's text comes and is pasted
    const bool pressDone = waitUntil([&] { return released.load(); }, 15s);
    user.join();
    ASSERT_TRUE(pressed) << "the paste never took the clipboard";
    ASSERT_TRUE(pressDone);

    ASSERT_TRUE(waitUntil([&] { return realtime.engine.sessions().size() == 2 && realtime.engine.sessions()[1].receivedEnd(); }, 15s))
        << "the second press became a dictation";
    EXPECT_FALSE(windows.toasts.contains(DictationMessages::TooShort)) << "its length is the time it was held";
    // Nearly all of it: the microphone's stream connects a moment after the key.
    EXPECT_GE(realtime.engine.sessions()[1].pcm().size(), spoken.size() * 3 / 4) << "the speech from key-down";
}
