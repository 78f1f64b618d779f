// The selection of a browser's textarea after characters beyond the BMP, read and replaced as in
// the other toolkits, each browser started once for these tests; and a fresh browser's pastes.
#include "support/XTestInput.h"
#include "textinput/x11/BrowserTarget.h"
#include "textinput/x11/TextInputX11Fixture.h"

#include <X11/keysym.h>

namespace {

const QString kText = QStringLiteral("😀𠀋 alpha beta");

struct Firefox {
    static constexpr BrowserTarget::Browser browser = BrowserTarget::Browser::Firefox;
};
struct Chromium {
    static constexpr BrowserTarget::Browser browser = BrowserTarget::Browser::Chromium;
};

template <typename Browser>
class BrowserTextInputTest : public TextInputX11Test {
protected:
    static void SetUpTestSuite()
    {
        TextInputX11Test::SetUpTestSuite();
        s_browser = new BrowserTarget(Browser::browser, kText);
    }
    static void TearDownTestSuite()
    {
        delete s_browser;
        s_browser = nullptr;
        TextInputX11Test::TearDownTestSuite();
    }

    void SetUp() override
    {
        TextInputX11Test::SetUp();
        ASSERT_TRUE(s_browser->isReady());
        ASSERT_TRUE(s_browser->reset());
    }

    // The word before the caret selected as a user does, at once by Shift+Control+Left: the browser
    // takes PRIMARY with it, and the bus shows it later. Selected a character at a time, the bus
    // showed ranges no key made ("lp" of "alpha") while it caught up.
    void selectWordBeforeCaret()
    {
        XTestInput user{XTestInput::Source::UserDevices};
        const int shift = user.keycode(XK_Shift_L);
        const int control = user.keycode(XK_Control_L);
        user.key(shift, true);
        user.key(control, true);
        user.tap(user.keycode(XK_Left));
        user.key(control, false);
        user.key(shift, false);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_primary->string(std::chrono::seconds(1)) == QStringLiteral("alpha"); }));
        ASSERT_TRUE(s_browser->waitForSelections(*s_focusTracker, 1));
    }

    std::optional<QString> selectedTextWithFallback()
    {
        if (std::optional<QString> selected = m_manager->getSelectedText())
            return selected;
        return m_manager->getSelectedTextBySimulatingCopy();
    }

    static inline BrowserTarget* s_browser = nullptr;
};

using Browsers = ::testing::Types<Firefox, Chromium>;
TYPED_TEST_SUITE(BrowserTextInputTest, Browsers);

} // namespace

TYPED_TEST(BrowserTextInputTest, TheSelectionIsReadAndReplacedInOneUndoStep)
{
    this->holdUserClipboard();
    this->selectWordBeforeCaret();
    EXPECT_EQ(this->selectedTextWithFallback(), QStringLiteral("alpha"));
    // The selection is still there when the answer comes.
    EXPECT_EQ(this->m_manager->inputTextToFocusedField(QStringLiteral("答😀")).method,
              QLatin1String(TextInputMgr::ClipboardMethod));
    EXPECT_TRUE(this->s_browser->waitForText(QStringLiteral("😀𠀋 答😀 beta")));
    EXPECT_EQ(this->clipboardNow(), this->userClipboardItems());

    XTestInput user{XTestInput::Source::UserDevices};
    const int control = user.keycode(XK_Control_L);
    user.key(control, true);
    user.tap(user.keycode(XK_z));
    user.key(control, false);
    EXPECT_TRUE(this->s_browser->waitForText(kText));
}

TYPED_TEST(BrowserTextInputTest, PrimaryKeptAfterTheSelectionCollapsedIsNotTheSelection)
{
    this->holdUserClipboard();
    this->selectWordBeforeCaret();
    XTestInput user{XTestInput::Source::UserDevices};
    user.tap(user.keycode(XK_Right));
    ASSERT_TRUE(this->s_browser->waitForSelections(*this->s_focusTracker, 0));
    EXPECT_EQ(this->selectedTextWithFallback(), std::nullopt);
    EXPECT_EQ(this->clipboardNow(), this->userClipboardItems());
}

TYPED_TEST(BrowserTextInputTest, AReadOnlyTextareaGetsNoPasteAndTheTextWaitsOnTheClipboard)
{
    this->holdUserClipboard();
    ASSERT_TRUE(this->s_browser->enter(BrowserTarget::Mode::ReadOnly));
    // Chromium names its document focused then, Firefox the textarea.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const std::optional<AccessibilityElement> focused = this->s_browser->focused();
        return focused && !focused->isEditable();
    }));
    const TextInputMgr::InputResult result = this->m_manager->inputTextToFocusedField(QStringLiteral("听写"));
    EXPECT_EQ(result.method, QLatin1String(TextInputMgr::UnknownMethod));
    EXPECT_TRUE(result.leftOnClipboard);
    TestEnvironment::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(this->s_browser->valueShown(), kText);
    EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), QStringLiteral("听写"));
}

TYPED_TEST(BrowserTextInputTest, APasswordIsTypedByKeysAndTheClipboardIsNeverTaken)
{
    this->holdUserClipboard();
    ASSERT_TRUE(this->s_browser->enter(BrowserTarget::Mode::Password));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const std::optional<AccessibilityElement> focused = this->s_browser->focused();
        return focused && focused->value(QStringLiteral("AXRole")) == QVariant(QStringLiteral("password text"));
    }));
    const QString password = QStringLiteral("Pa55 wörd密");
    EXPECT_EQ(this->m_manager->inputTextToFocusedField(password).method, QLatin1String(TextInputMgr::KeyboardMethod));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return this->s_browser->valueShown() == password; }))
        << this->s_browser->valueShown().value_or(QStringLiteral("(none)")).toStdString();
    EXPECT_EQ(this->m_pasteboard->activity().generation, 0u);
    EXPECT_EQ(this->clipboardNow(), this->userClipboardItems());
}

// The page's editor refuses the bus's insertion, so every text is pasted after a failed write:
// each lands after the one before, at the caret the paste left.
TYPED_TEST(BrowserTextInputTest, DictationsAfterAFailedWriteLandInOrder)
{
    this->holdUserClipboard();
    ASSERT_TRUE(this->s_browser->enter(BrowserTarget::Mode::Refusing));
    QString typed;
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        const QString dictated = QStringLiteral("第%1句。").arg(i);
        EXPECT_EQ(this->m_manager->inputTextToFocusedField(dictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
        typed += dictated;
        ASSERT_TRUE(this->s_browser->waitForText(QStringLiteral("😀𠀋 alpha") + typed + QStringLiteral(" beta")));
    }
}

// A browser just started pasted into twenty times in a row, off the accessibility bus: each paste
// is the dictation, never the user's clipboard, which comes back after each.
TEST_F(TextInputX11Test, AFreshFirefoxPastesEveryDictationExactly)
{
    holdUserClipboard();
    TextInputMgr manager(pastingOptions());
    BrowserTarget firefox(BrowserTarget::Browser::Firefox, QStringLiteral("开始 了"));
    ASSERT_TRUE(firefox.isReady());
    QString expected = QStringLiteral("开始 了");
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        const QString dictated = QStringLiteral("第%1句。").arg(i);
        const TextInputMgr::InputResult result = manager.inputTextToFocusedField(dictated);
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::ClipboardMethod));
        expected += dictated;
        ASSERT_TRUE(firefox.waitForText(expected));
        EXPECT_EQ(clipboardNow(manager), userClipboardItems());
    }
}

// Chromium just started reads one paste twice, some hundred milliseconds apart: each of twenty
// dictations, a fresh start before each, is the dictation, and the user's clipboard comes back
// after each. Twenty starts take minutes: only with VORLIN_SLOW_TESTS set.
TEST_F(TextInputX11Test, AFreshlyStartedChromiumPastesEachDictationExactly)
{
    if (qEnvironmentVariableIsEmpty("VORLIN_SLOW_TESTS"))
        GTEST_SKIP() << "twenty browser starts: run with VORLIN_SLOW_TESTS=1";
    holdUserClipboard();
    TextInputMgr::Options untrusted = managerOptions();
    untrusted.isProcessTrusted = [] { return false; }; // the bus is not asked: every text is pasted
    TextInputMgr manager(untrusted);
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        BrowserTarget chromium(BrowserTarget::Browser::Chromium, QStringLiteral("开始 了"));
        ASSERT_TRUE(chromium.isReady());
        const QString dictated = QStringLiteral("第%1句。").arg(i);
        EXPECT_EQ(manager.inputTextToFocusedField(dictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
        EXPECT_TRUE(chromium.waitForText(QStringLiteral("开始 了") + dictated));
        EXPECT_EQ(clipboardNow(manager), userClipboardItems());
    }
}
