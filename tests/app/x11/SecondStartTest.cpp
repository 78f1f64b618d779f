// The program itself, started twice on the test environment's X server: the second start asks
// the first to show its main window and leaves.
#include "platform/X11Connection.h"
#include "support/TestEnvironment.h"
#include "support/TestProgram.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;
using TestProgram::mainWindows;

namespace {

// Asks the window to close, as a window manager's close button does.
void requestClose(xcb_window_t window)
{
    const X11Connection x;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x.atom("WM_PROTOCOLS");
    message.data.data32[0] = x.atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(x.get());
}

} // namespace

TEST(SecondStart, TheSecondCopyShowsTheFirstsMainWindowAndLeaves)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    QTemporaryDir home(TestEnvironment::home() + "/program-XXXXXX");
    QProcess first;
    first.setProcessEnvironment(TestProgram::environment(home.path()));
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.start(QStringLiteral(VORLIN_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(TestEnvironment::PatienceMs));
    ASSERT_TRUE(waitUntil([&] { return mainWindows(first.processId()).value(0).mapped; })) << "the first shows its window";
    ASSERT_EQ(mainWindows(first.processId()).size(), 1);

    const xcb_window_t window = mainWindows(first.processId())[0].id;
    requestClose(window);
    ASSERT_TRUE(waitUntil([&] { return !mainWindows(first.processId()).value(0).mapped; })) << "closing hides it";
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(TestProgram::environment(home.path()));
    second.setStandardOutputFile(QProcess::nullDevice());
    second.start(QStringLiteral(VORLIN_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(TestEnvironment::PatienceMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return mainWindows(first.processId()).value(0).mapped; })) << "shown again";
    EXPECT_EQ(mainWindows(first.processId()).size(), 1);

    TestProgram::stop(first);
}
