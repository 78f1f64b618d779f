// A password field: the dictated password goes in by keys, never through the clipboard whose
// history managers keep it, and where no key can carry it nothing is typed and nothing left there.
#include "support/KeyboardGrabber.h"
#include "support/XTestInput.h"
#include "textinput/x11/TextInputX11Fixture.h"

#include <X11/keysym.h>

// The field starts with x and the password must land behind it, as in xaB1c. Each row checks the
// clipboard in two ways: the pasteboard made no claim on it, and the user's items still read the
// same.
TEST_F(TextInputX11Test, APasswordIsTypedByKeysAndTheClipboardIsNeverTaken)
{
    struct Case {
        const char* name;
        TextTarget::Toolkit toolkit;
        QString password;
        bool capsLock = false;
    };
    const Case cases[] = {
        {"GTK 3, ASCII", TextTarget::Toolkit::Gtk, QStringLiteral("Pa55 w0rd!~\"{}")},
        {"Qt, ASCII", TextTarget::Toolkit::Qt, QStringLiteral("Pa55 w0rd!~\"{}")},
        {"GTK 3, keys the keymap lacks", TextTarget::Toolkit::Gtk, QStringLiteral("wörd密码€")},
        {"Qt, keys the keymap lacks", TextTarget::Toolkit::Qt, QStringLiteral("wörd密码€")},
        {"GTK 3, Caps Lock on", TextTarget::Toolkit::Gtk, QStringLiteral("aB1c"), true},
    };
    XTestInput user{XTestInput::Source::UserDevices};
    ASSERT_TRUE(user.isConnected());
    const int capsLock = user.keycode(XK_Caps_Lock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holdUserClipboard();
        TextTarget target({.toolkit = c.toolkit, .text = QStringLiteral("x"), .password = true});
        ASSERT_TRUE(target.isReady());
        // Caps Lock goes on once the target is up and off again right after the call, so the lock
        // does not carry into what runs next. With it on, plain key presses for aB1c would come
        // out as Ab1C.
        if (c.capsLock)
            user.tap(capsLock);
        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(c.password);
        if (c.capsLock)
            user.tap(capsLock);
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::KeyboardMethod));
        EXPECT_TRUE(target.waitForText(QStringLiteral("x") + c.password)) << target.field().text.toStdString();
        // The rows share m_pasteboard, so a claim made in an earlier row would show here too.
        EXPECT_EQ(m_pasteboard->activity().generation, 0u) << "the clipboard was never taken";
        EXPECT_EQ(clipboardNow(), userClipboardItems());
        // The ö of wörd needs such a key; keycode 0 on a fresh connection shows that no key
        // carries it any longer.
        EXPECT_EQ(XTestInput(/* the keymap read now */).keycode(XK_odiaeresis), 0) << "the keys bound for the while are given back";
    }
}

TEST_F(TextInputX11Test, APasswordNoKeyCanCarryIsNeitherTypedNorLeftOnTheClipboard)
{
    struct Case {
        const char* name;
        QString password;
        bool grabbed;
    };
    const Case cases[] = {
        {"another client holds the keyboard", QStringLiteral("secret"), true},
        {"a tab would move the focus on", QStringLiteral("sec\tret"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holdUserClipboard();
        TextTarget target({.toolkit = TextTarget::Toolkit::Gtk, .text = QStringLiteral("x"), .password = true});
        ASSERT_TRUE(target.isReady());
        ASSERT_TRUE(waitUntilTracked(target.pid()));
        KeyboardGrabber menu;
        if (c.grabbed) {
            ASSERT_TRUE(menu.grab());
        }
        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(c.password);
        menu.release();
        // The tab row is refused whole: sec is not typed ahead of the tab, so the field stays at
        // x.
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::UnknownMethod));
        EXPECT_TRUE(result.passwordRefused);
        EXPECT_FALSE(result.leftOnClipboard);
        // The wait gives a stray key time to reach the field; compared at once, the text could
        // still be x with a key on its way.
        TestEnvironment::spin(std::chrono::milliseconds(300));
        EXPECT_EQ(target.field().text, QStringLiteral("x"));
        EXPECT_EQ(m_pasteboard->activity().generation, 0u);
        EXPECT_EQ(clipboardNow(), userClipboardItems());
    }
}
