// Another client holding the keyboard grabbed (an open menu, a virtual machine's viewer), and the
// focus of the field typed into.
#include "support/KeyboardGrabber.h"
#include "textinput/x11/TextInputX11Fixture.h"

namespace {

const QString kTyped = QStringLiteral("听写的文字");

} // namespace

// Runs one grab against two fields. The first is reached over accessibility and gets its text
// without a key; the second needs a paste chord, which the grab would swallow, so its text has to
// wait on the clipboard.
TEST_F(TextInputX11Test, AnotherClientsGrabStopsOnlyTheKeys)
{
    struct Case {
        const char* name;
        TextTarget::Options target;
        QString method;
        QString fieldAfter;
        bool leftOnClipboard;
    };
    const Case cases[] = {
        {"a field on the bus", gtk(QStringLiteral("前文")), TextInputMgr::AccessibilityMethod,
         QStringLiteral("前文") + kTyped, false},
        {"a field off the bus", inaccessible(gtk(QStringLiteral("前文"))), TextInputMgr::UnknownMethod,
         QStringLiteral("前文"), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        holdUserClipboard();
        TextTarget target(test.target);
        ASSERT_TRUE(target.isReady());
        if (test.target.accessible) {
            ASSERT_TRUE(waitUntilTracked(target.pid()));
        }
        KeyboardGrabber menu;
        ASSERT_TRUE(menu.grab());
        ASSERT_EQ(m_manager->lockedReason().has_value(), true) << "no key may go out";
        // The grab has to hold the keys back without passing for a locked screen, so both answers
        // are pinned down before any text goes in.
        ASSERT_FALSE(m_manager->isScreenLocked());

        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kTyped);
        EXPECT_EQ(result.method, test.method);
        EXPECT_EQ(result.leftOnClipboard, test.leftOnClipboard);
        EXPECT_TRUE(target.waitForText(test.fieldAfter));
        EXPECT_EQ(clipboardNow().value(0).data, test.leftOnClipboard ? kTyped.toUtf8() : QByteArray("用户的剪贴板"));
        // No copy chord either; the user's clipboard stays.
        m_userClipboard.reset();
        // The second row left the dictated text on the clipboard, so the user's items are claimed
        // afresh before the copy is tried.
        holdUserClipboard();
        EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), std::nullopt);
        EXPECT_EQ(clipboardNow(), userClipboardItems());
        menu.release();
        // The keys are read after the release, so one that arrived late would show too.
        EXPECT_EQ(target.keys(), QStringList()) << "no key was posted, to the grab or after it";
    }
}

TEST_F(TextInputX11Test, TheFocusedFieldKeepsTheFocusAcrossInsertions)
{
    // An input method resets its pre-edit whenever its field loses the focus.
    TextTarget target(gtk(QString()));
    ASSERT_TRUE(target.isReady());
    ASSERT_TRUE(waitUntilTracked(target.pid()));
    QString expected;
    for (const QString& text : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}) {
        expected += text;
        EXPECT_EQ(m_manager->inputTextToFocusedField(text).method, QLatin1String(TextInputMgr::AccessibilityMethod));
        // Each text is awaited before the next goes in: the field reads 一, then 一二, then 一二三.
        ASSERT_TRUE(target.waitForText(expected));
    }
    EXPECT_EQ(target.focusLosses(), 0);
}
