// Terminals: the text arrives as the program's input in a real xterm and a real VTE terminal,
// each pasted the way its family takes it, and the user's clipboard and selection stay as they
// were; where nothing read the paste, the text is left on the clipboard and the caller told.
#include "textinput/x11/RealTerminal.h"
#include "textinput/x11/TextInputX11Fixture.h"

#include <QProcess>

#include <atomic>
#include <thread>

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
    struct Case {
        QString windowClass;
        bool selectedMeanwhile; // the user selects something while the paste waits on PRIMARY
    };
    const Case cases[] = {{QStringLiteral("XTerm"), false}, {QStringLiteral("kitty"), false}, {QStringLiteral("XTerm"), true}};
    std::atomic<int> toldTaken = 0;
    m_manager->setPasteFollowUpHandler([&](ClipboardTool::FollowUp followUp) {
        toldTaken += followUp == ClipboardTool::FollowUp::ClipboardTaken;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass.toStdString() + (c.selectedMeanwhile ? ", selected meanwhile" : ""));
        holdUserClipboard();
        // A read-only field pastes nothing, as a terminal whose paste key is bound otherwise.
        TextTarget::Options options = qt(QStringLiteral("$ "));
        options.readOnly = true;
        options.windowClass = c.windowClass;
        TextTarget target(options);
        ASSERT_TRUE(target.isReady());
        X11ClipboardOwner selection("PRIMARY");
        std::thread selecting;
        if (c.selectedMeanwhile) {
            selecting = std::thread([&] {
                const auto end = std::chrono::steady_clock::now() + TestEnvironment::Patience;
                while (!m_primary->activity().owned && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(2ms);
                std::this_thread::sleep_for(200ms); // the keys have gone out
                selection.own(X11Pasteboard::itemsForString(QStringLiteral("新选中的")));
            });
        }

        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kDictated);
        if (selecting.joinable())
            selecting.join();
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::UnknownMethod));
        EXPECT_TRUE(result.leftOnClipboard);
        EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), kDictated);
        EXPECT_EQ(target.field().text, QStringLiteral("$ "));
        EXPECT_EQ(toldTaken, 0) << "a new selection is the user's own doing, not a lost clipboard";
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

TEST_F(TextInputX11Test, WhatAnXtermHadSelectedComesBackAfterADictation)
{
    // xterm lists information targets beside its text and refuses USER.
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-geometry"), QStringLiteral("40x5+0+0"), QStringLiteral("-e"),
                                          QStringLiteral("sh"), QStringLiteral("-c"),
                                          QStringLiteral("echo selected here; cat >/dev/null")});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const std::optional<RunningApplication> active = Workspace::shared().frontmostApplication();
        return active && active->windowClass == QStringLiteral("XTerm");
    }));
    // A triple click on its first line selects it, once the line shows; clicks closer together
    // than xterm's multi-click time would count as one run of more.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        TestEnvironment::spin(std::chrono::milliseconds(600));
        TestEnvironment::run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("mousemove"),
                                                         QStringLiteral("--window"), QStringLiteral("%1"), QStringLiteral("20"),
                                                         QStringLiteral("6"), QStringLiteral("click"), QStringLiteral("--repeat"),
                                                         QStringLiteral("3"), QStringLiteral("1")});
        const std::optional<QString> line = X11Pasteboard("PRIMARY").string(TestEnvironment::Patience);
        return line && line->trimmed() == QStringLiteral("selected here");
    }));
    const Pasteboard::Contents selected = X11Pasteboard("PRIMARY").contents();
    EXPECT_TRUE(selected.isComplete()) << selected.missing.toStdString();

    EXPECT_EQ(m_manager->inputTextToFocusedField(kDictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
    m_manager->settlePastes();
    EXPECT_EQ(X11Pasteboard("PRIMARY").snapshot(), selected.items);
    xterm.kill();
    xterm.waitForFinished();
}
