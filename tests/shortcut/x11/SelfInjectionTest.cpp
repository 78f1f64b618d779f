// Our own synthetic keys never fire a hot key; everyone else's are judged like any.
#include "platform/input/KeyEventPoster.h"
#include "platform/input/VirtualKeyTable.h"
#include "shortcut/x11/HotKeysOnXTestFixture.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <thread>
#include <vector>

namespace {

using KeyStroke = KeyEventPoster::KeyStroke;
constexpr quint32 kV = 9;

class SelfInjectionTest : public HotKeysOnXTest {
protected:
    void SetUp() override
    {
        HotKeysOnXTest::SetUp();
        m_stack->registerNoted(5); // left_control
        m_stack->registerNoted(1); // ctrl_shift
        m_poster = std::make_unique<KeyEventPoster>(*m_monitor);
    }
    void TearDown() override
    {
        m_poster.reset();
        HotKeysOnXTest::TearDown();
    }

    std::unique_ptr<KeyEventPoster> m_poster;
};

} // namespace

TEST_F(SelfInjectionTest, OurPastesFireNothingWhileTheSameKeysByPlainXTestDo)
{
    using namespace VirtualKeyTable;
    const std::chrono::milliseconds pause(10);
    EXPECT_EQ(after([&] { EXPECT_EQ(m_poster->post(KeyEventPoster::chord({Control}, kV, pause)), std::nullopt); }),
              QStringList());
    EXPECT_EQ(after([&] { EXPECT_EQ(m_poster->post(KeyEventPoster::chord({Control, Shift}, kV, pause)), std::nullopt); }),
              QStringList());

    const int control = key(XK_Control_L);
    const int shift = key(XK_Shift_L);
    const int v = key(XK_v);
    EXPECT_EQ(after([&] {
                  m_x.key(control, true);
                  m_x.tap(v);
                  m_x.key(control, false);
              }),
              (QStringList{QStringLiteral("5 down"), QStringLiteral("5 cancel")}));
    const QStringList chord = after([&] {
        m_x.key(control, true);
        m_x.key(shift, true);
        m_x.tap(v);
        m_x.key(shift, false);
        m_x.key(control, false);
    });
    // Shift joins Control's press, which ends it; the assistant's keys, not down from nothing held, fire nothing.
    EXPECT_EQ(chord, (QStringList{QStringLiteral("5 down"), QStringLiteral("5 join")}));
}

TEST_F(SelfInjectionTest, AnotherClientsKeyDuringOurInjectionIsNotSwallowed)
{
    m_stack->registerNoted(4); // right_command
    const int control = key(XK_Control_L);
    const std::chrono::milliseconds hold(500);
    std::thread paste([&] {
        m_poster->post({KeyStroke::virtualKey(VirtualKeyTable::Control, true, hold),
                        KeyStroke::virtualKey(kV, true), KeyStroke::virtualKey(kV, false),
                        KeyStroke::virtualKey(VirtualKeyTable::Control, false)});
    });
    // While our Control is down, another client taps Right Super.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_x.isKeyDown(control); }));
    m_x.tap(key(XK_Super_R));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_stack->calls.size() >= 2; }));
    paste.join();
    EXPECT_EQ(after([] {}), (QStringList{QStringLiteral("4 down"), QStringLiteral("4 up")}));
}

// An event names no client: another client's V, the very key we post next, is its own while
// ours is still to come, so the Right Super press it is made under ends as a shortcut's.
TEST_F(SelfInjectionTest, AnotherClientsKeyEqualToOursIsJudgedLikeAny)
{
    m_stack->registerNoted(4); // right_command
    const int control = key(XK_Control_L);
    const int super = key(XK_Super_R);
    EXPECT_EQ(after([&] { m_x.key(super, true); }), QStringList{QStringLiteral("4 down")});
    const std::chrono::milliseconds hold(1000);
    std::thread paste([&] {
        m_poster->post({KeyStroke::virtualKey(VirtualKeyTable::Control, true, hold), KeyStroke::virtualKey(kV, true),
                        KeyStroke::virtualKey(kV, false), KeyStroke::virtualKey(VirtualKeyTable::Control, false)});
    });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_x.isKeyDown(control); }));
    m_x.tap(key(XK_v));
    m_x.key(super, false);
    paste.join();
    EXPECT_EQ(after([] {}), QStringList{QStringLiteral("4 cancel")});
}

// The server drops a press of a modifier that the synthetic-input device holds already (here
// another client's Shift); the keys after it are still ours and fire no Control+Shift.
TEST_F(SelfInjectionTest, OurKeyThatNeverComesBackLeavesTheRestOfItsBatchOurs)
{
    using namespace VirtualKeyTable;
    const int shift = key(XK_Shift_L);
    EXPECT_EQ(after([&] { m_x.key(shift, true); }), QStringList());
    EXPECT_EQ(after([&] {
                  EXPECT_EQ(m_poster->post({KeyStroke::virtualKey(Shift, true), KeyStroke::virtualKey(Control, true),
                                            KeyStroke::virtualKey(kV, true), KeyStroke::virtualKey(kV, false),
                                            KeyStroke::virtualKey(Control, false)}),
                            std::nullopt);
              }),
              QStringList());
}

// A main thread blocked past the guard's window finds far more of our keys waiting than one read
// takes, some still in the server for want of room in the socket; all of them are matched before
// the batch is given up, so none counts as typed.
TEST_F(SelfInjectionTest, OurKeysWaitingWhenTheWindowEndsAreStillOurs)
{
    // The synthetic keyboard types first: the keyboard switch that comes with its first key has
    // the monitor read the new keymap, whose round trips would read everything waiting.
    EXPECT_EQ(after([&] { m_x.tap(key(XK_v)); }), QStringList());
    int typed = 0;
    m_monitor->addKeyInputObserver([&typed](const InputMonitor::KeyInput&) { ++typed; });
    QList<KeyStroke> taps;
    for (int i = 0; i < 500; ++i)
        taps += {KeyStroke::virtualKey(kV, true), KeyStroke::virtualKey(kV, false)};
    EXPECT_EQ(m_poster->post(taps), std::nullopt);
    QCoreApplication::processEvents(); // the window starts
    std::this_thread::sleep_for(KeyEventPoster::GuardWindow + std::chrono::milliseconds(200));
    EXPECT_EQ(after([] {}), QStringList());
    EXPECT_EQ(typed, 0);
}

TEST_F(SelfInjectionTest, AKeyWithoutAKeycodeFailsAndPostsNothing)
{
    const std::optional<Error> error = m_poster->post(
        {KeyStroke::virtualKey(VirtualKeyTable::Control, true), KeyStroke::virtualKey(VirtualKeyTable::Function, true)});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, QString::fromLatin1(KeyEventPoster::ErrorDomain));
    EXPECT_EQ(error->code, int(KeyEventPoster::ErrorCode::NoKeycode));
    EXPECT_FALSE(m_x.isKeyDown(key(XK_Control_L)));
    EXPECT_EQ(after([] {}), QStringList());
}

TEST_F(SelfInjectionTest, KeymapChangesSentToThePostersConnectionDoNotPileUp)
{
    ASSERT_EQ(m_poster->hasModifiersBeyond(0), false);
    // Every client is told of a keymap change: here a key set to what it already types.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    constexpr xcb_keycode_t keycode = 38;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) {
            xcb_get_keyboard_mapping_reply_t* mapping =
                xcb_get_keyboard_mapping_reply(other, xcb_get_keyboard_mapping(other, keycode, 1), nullptr);
            ASSERT_NE(mapping, nullptr);
            xcb_change_keyboard_mapping(other, 1, keycode, mapping->keysyms_per_keycode,
                                        xcb_get_keyboard_mapping_keysyms(mapping));
            free(mapping);
        }
        free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); // the server has sent them
        EXPECT_EQ(m_poster->hasModifiersBeyond(0), false);
        EXPECT_EQ(m_poster->unreadEvents(), 0) << "round " << round;
    }
    xcb_disconnect(other);
}

// A chord's own modifier held on the very key it would post: after another client moves Shift,
// the key looked for is the one Shift is on now, not the one it was on at the last wait.
TEST_F(SelfInjectionTest, AMovedModifierIsLookedForWhereTheKeymapPutsItNow)
{
    const int shift = key(XK_Shift_L);
    const int a = key(XK_a);
    ASSERT_TRUE(shift && a);
    XTestInput user{XTestInput::Source::UserDevices};
    ASSERT_TRUE(user.isConnected());
    ASSERT_TRUE(m_poster->waitUntilKeysFree(InputMonitor::ShiftFlag)); // the map read for this wait

    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    // The two keys' symbols, swapped by setting each to the other's; set again to undo.
    const auto symbols = [other](int keycode) {
        xcb_get_keyboard_mapping_reply_t* mapping =
            xcb_get_keyboard_mapping_reply(other, xcb_get_keyboard_mapping(other, xcb_keycode_t(keycode), 1), nullptr);
        std::vector<xcb_keysym_t> keysyms;
        if (mapping) {
            const xcb_keysym_t* first = xcb_get_keyboard_mapping_keysyms(mapping);
            keysyms.assign(first, first + mapping->keysyms_per_keycode);
            free(mapping);
        }
        return keysyms;
    };
    const std::vector<xcb_keysym_t> shiftSymbols = symbols(shift);
    const std::vector<xcb_keysym_t> aSymbols = symbols(a);
    ASSERT_FALSE(shiftSymbols.empty());
    ASSERT_EQ(shiftSymbols.size(), aSymbols.size());
    const auto set = [other](int keycode, const std::vector<xcb_keysym_t>& keysyms) {
        xcb_change_keyboard_mapping(other, 1, xcb_keycode_t(keycode), quint8(keysyms.size()), keysyms.data());
        free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); // done on the server
    };
    set(a, shiftSymbols);
    set(shift, aSymbols);

    user.key(a, true); // Shift, where the keymap has it now
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return m_poster->hasModifiersBeyond(InputMonitor::ShiftFlag) == true; }))
        << "Shift looked for on its old key";
    user.key(a, false);
    set(shift, shiftSymbols);
    set(a, aSymbols);
    xcb_disconnect(other);
}
