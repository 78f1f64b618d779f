// Keys the user holds when a text comes due, held on the Xvfb keyboard device: no chord goes over
// them. The paste waits until they are up, then types the text once; held past the wait, no
// chord goes out at all and the text is left on the clipboard for the user.
#include "platform/input/KeyEventPoster.h"
#include "support/XTestInput.h"
#include "textinput/x11/BrowserTarget.h"
#include "textinput/x11/RealTerminal.h"
#include "textinput/x11/TextInputX11Fixture.h"

#include <X11/keysym.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The key held by the user from a thread of its own while the caller types, for `hold`.
class HeldKey {
public:
    HeldKey(quint32 keysym, std::chrono::milliseconds hold)
        : m_thread([this, keysym, hold] {
            XTestInput user{XTestInput::Source::UserDevices};
            const int keycode = user.keycode(keysym);
            user.key(keycode, true);
            m_down = true;
            std::this_thread::sleep_for(hold);
            m_stillDown = user.isKeyDown(keycode);
            user.key(keycode, false);
        })
    {
    }
    ~HeldKey() { join(); }
    bool waitUntilDown() { return TestEnvironment::waitUntil([this] { return m_down.load(); }); }
    // Once the user let go: whether the server held the key until then (a release of ours
    // would have lifted it for every application).
    bool heldUntilReleased()
    {
        join();
        return m_stillDown;
    }

private:
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<bool> m_down = false;
    std::atomic<bool> m_stillDown = false;
    std::thread m_thread;
};

struct Case {
    const char* name;
    quint32 keysym;
    std::chrono::milliseconds hold;
    bool typed; // released within the wait
};

const std::chrono::milliseconds kPastTheWait = KeyEventPoster::KeysFreeWait + 1500ms;

// A modifier beyond the chord's own (Shift for a browser's Control+V: a lone Alt there opens the
// menu bar; Alt for a terminal's Control+Shift+V), and Control on the very key the paste chord
// posts, whose release of it would end the user's hold.
std::vector<Case> casesBeyond(quint32 beyond)
{
    const bool alt = beyond == XK_Alt_L;
    return {
        {alt ? "Alt released within the wait" : "Shift released within the wait", beyond, 800ms, true},
        {"Control released within the wait", XK_Control_L, 800ms, true},
        {alt ? "Alt held past the wait" : "Shift held past the wait", beyond, kPastTheWait, false},
    };
}

} // namespace

TEST_F(TextInputX11Test, NoPasteGoesOverKeysTheUserHoldsInABrowser)
{
    holdUserClipboard();
    TextInputMgr manager(pastingOptions());
    BrowserTarget firefox(BrowserTarget::Browser::Firefox, QStringLiteral("开始 了"));
    ASSERT_TRUE(firefox.isReady());
    QString expected = QStringLiteral("开始 了");
    for (const Case& c : casesBeyond(XK_Shift_L)) {
        SCOPED_TRACE(c.name);
        const QString dictated = QString::fromUtf8(c.name);
        HeldKey held(c.keysym, c.hold);
        ASSERT_TRUE(held.waitUntilDown());
        const TextInputMgr::InputResult result = manager.inputTextToFocusedField(dictated);
        EXPECT_EQ(result.leftOnClipboard, !c.typed);
        if (c.typed) {
            EXPECT_EQ(result.method, QLatin1String(TextInputMgr::ClipboardMethod));
            expected += dictated;
            manager.settlePastes();
            EXPECT_EQ(clipboardNow(), userClipboardItems());
        } else {
            EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), dictated) << "for the user to paste";
        }
        EXPECT_TRUE(firefox.waitForText(expected)) << "typed once, or not at all";
        EXPECT_TRUE(held.heldUntilReleased());
    }
}

TEST_F(TextInputX11Test, NoPasteGoesOverKeysTheUserHoldsInATerminal)
{
    RealTerminal terminal(QStringLiteral("lxterminal"), {QStringLiteral("--no-remote")}, QStringLiteral("Lxterminal"), true);
    ASSERT_TRUE(terminal.isReady());
    QByteArray expected;
    for (const Case& c : casesBeyond(XK_Alt_L)) {
        SCOPED_TRACE(c.name);
        holdUserClipboard();
        const QString dictated = QString::fromUtf8(c.name);
        HeldKey held(c.keysym, c.hold);
        ASSERT_TRUE(held.waitUntilDown());
        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(dictated);
        EXPECT_EQ(result.leftOnClipboard, !c.typed);
        if (c.typed) {
            expected += dictated.toUtf8();
            EXPECT_EQ(terminal.waitForInput(expected.size()), expected) << "typed once";
        } else {
            EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), dictated) << "for the user to paste";
        }
        EXPECT_TRUE(held.heldUntilReleased());
    }
    // With the keys free, a last text: what the program read before it is only the texts typed,
    // nothing like ESC ^V from a chord over a held Alt.
    const QString last = QStringLiteral("最后");
    EXPECT_FALSE(m_manager->inputTextToFocusedField(last).leftOnClipboard);
    expected += last.toUtf8();
    EXPECT_EQ(terminal.waitForInput(expected.size()), expected);
}
