// The program itself on the test environment's X server: what its first window leaves unloaded, and
// a second start that asks the first to show its main window and leaves.
#include "support/TestEnvironment.h"
#include "support/TestProgram.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;
using TestProgram::mainWindows;

namespace {

// Whether the process has mapped a library whose file name contains the text.
bool hasMapped(qint64 pid, const QByteArray& library)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

TEST(ProgramStart, TheMainWindowShowsWithoutTheEnginesItHasNotUsed)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    QTemporaryDir home(TestEnvironment::home() + "/program-XXXXXX");
    QProcess program;
    program.setProcessEnvironment(TestProgram::environment(home.path()));
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(VORLIN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(TestEnvironment::PatienceMs));
    ASSERT_TRUE(waitUntil([&] { return mainWindows(program.processId()).value(0).mapped; }));
    // The history page's engine and web channel start when that page is shown, the on-device
    // recogniser's runtime with the first model, FFmpeg's codecs with the first file decoded or
    // written, and nothing draws through a graphics context.
    for (const char* library : {"libQt6WebEngineCore", "libQt6WebChannel", "libonnxruntime", "libavcodec", "_dri.so"})
        EXPECT_FALSE(hasMapped(program.processId(), library)) << library;
    TestProgram::stop(program);
}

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
    TestProgram::requestClose(window);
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

TEST(SecondStart, HelpAndVersionPrintAndLeaveTheRunningCopyAlone)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    QTemporaryDir home(TestEnvironment::home() + "/program-XXXXXX");
    QProcess first;
    first.setProcessEnvironment(TestProgram::environment(home.path()));
    first.setStandardOutputFile(QProcess::nullDevice());
    first.start(QStringLiteral(VORLIN_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(TestEnvironment::PatienceMs));
    ASSERT_TRUE(waitUntil([&] { return mainWindows(first.processId()).value(0).mapped; }));
    TestProgram::requestClose(mainWindows(first.processId())[0].id);
    ASSERT_TRUE(waitUntil([&] { return !mainWindows(first.processId()).value(0).mapped; }));

    struct Case {
        const char* argument;
        const char* printed;
    };
    for (const Case& c : {Case{"--help", "Usage: vorlin"}, Case{"-h", "--version"},
                          Case{"--version", "vorlin " VORLIN_VERSION_TEXT}, Case{"-v", "vorlin "}}) {
        SCOPED_TRACE(c.argument);
        QProcess asked;
        asked.setProcessEnvironment(TestProgram::environment(home.path()));
        asked.start(QStringLiteral(VORLIN_PROGRAM), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(asked.waitForFinished(TestEnvironment::PatienceMs));
        EXPECT_EQ(asked.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(asked.exitCode(), 0);
        EXPECT_TRUE(asked.readAllStandardOutput().contains(c.printed));
    }
    // A start would have shown the first copy's window within this time.
    TestEnvironment::spin(1500ms);
    EXPECT_FALSE(mainWindows(first.processId()).value(0).mapped) << "the running copy was not asked";
    TestProgram::stop(first);
}
