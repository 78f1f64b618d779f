// Terminals: the text arrives as the program's input in a real xterm and a real VTE terminal,
// each pasted the way its family takes it, and the user's clipboard and selection stay as they
// were; where nothing read the paste, the text is left on the clipboard and the caller told.
#include "textinput/x11/RealTerminal.h"
#include "textinput/x11/TextInputX11Fixture.h"

namespace {

using namespace std::chrono_literals;

const QString kDictated = QStringLiteral("终端里的听写 ok");

struct TerminalCase {
    const char* name;
    QString program;
    QStringList arguments;
    QString windowClass;
    bool onTheBus;
};

const TerminalCase kXterm{"xterm: Shift+Insert pastes PRIMARY", QStringLiteral("xterm"), {}, QStringLiteral("XTerm"), false};
const TerminalCase kLxterminal{"lxterminal: Control+Shift+V", QStringLiteral("lxterminal"), {QStringLiteral("--no-remote")},
                               QStringLiteral("Lxterminal"), true};

} // namespace

TEST_F(TextInputX11Test, ADictationArrivesInRealTerminalsAndTheClipboardAndSelectionStay)
{
    const TerminalCase cases[] = {
        kXterm,
        kLxterminal,
        // No class rule knows it: its focused element's role on the bus says terminal.
        {"a VTE terminal of a class no rule knows", QStringLiteral("lxterminal"),
         {QStringLiteral("--no-remote"), QStringLiteral("--class=Mystery")}, QStringLiteral("Mystery"), true},
    };
    const Pasteboard::Snapshot userSelection = X11Pasteboard::itemsForString(QStringLiteral("用户选中的"));
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.name);
        holdUserClipboard();
        X11ClipboardOwner selectedElsewhere("PRIMARY");
        ASSERT_TRUE(selectedElsewhere.own(userSelection));
        RealTerminal terminal(c.program, c.arguments, c.windowClass, c.onTheBus);
        ASSERT_TRUE(terminal.isReady());

        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kDictated);
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::ClipboardMethod));
        EXPECT_FALSE(result.leftOnClipboard);
        EXPECT_EQ(terminal.waitForInput(kDictated.toUtf8().size()), kDictated.toUtf8());
        EXPECT_EQ(clipboardNow(), userClipboardItems());
        EXPECT_EQ(X11Pasteboard("PRIMARY").snapshot(), userSelection);
    }
}

TEST_F(TextInputX11Test, ATerminalThatReadsNoPasteLeavesTheTextOnTheClipboard)
{
    for (const QString& windowClass : {QStringLiteral("XTerm"), QStringLiteral("kitty")}) {
        SCOPED_TRACE(windowClass.toStdString());
        holdUserClipboard();
        // A read-only field pastes nothing, as a terminal whose paste key is bound otherwise.
        TextTarget::Options options = qt(QStringLiteral("$ "));
        options.readOnly = true;
        options.windowClass = windowClass;
        TextTarget target(options);
        ASSERT_TRUE(target.isReady());

        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kDictated);
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::UnknownMethod));
        EXPECT_TRUE(result.leftOnClipboard);
        EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), kDictated);
        EXPECT_EQ(target.field().text, QStringLiteral("$ "));
    }
}

TEST_F(TextInputX11Test, TextFromAServerReachesATerminalsProgramAsOneLineOfText)
{
    // A shell would run each line, and the end marker would end a bracketed paste early.
    const QString reply = QStringLiteral("回答\ntouch /tmp/x\r\n\x1b[201~\x1b]0;t\x07q\rls\x7f\x03");
    const QByteArray arrived = QStringLiteral("回答 touch /tmp/x 0;tq ls").toUtf8();
    for (const TerminalCase& c : {kXterm, kLxterminal}) {
        SCOPED_TRACE(c.name);
        holdUserClipboard();
        RealTerminal terminal(c.program, c.arguments, c.windowClass, c.onTheBus);
        ASSERT_TRUE(terminal.isReady());
        EXPECT_EQ(m_manager->inputTextToFocusedField(reply).method, QLatin1String(TextInputMgr::ClipboardMethod));
        EXPECT_EQ(terminal.waitForInput(arrived.size()), arrived);
        TestEnvironment::spin(200ms);
        EXPECT_EQ(terminal.waitForInput(arrived.size()), arrived) << "nothing after it";
    }
}
