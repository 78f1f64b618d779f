// The program itself on the test environment's X server: what its first window leaves unloaded, and
// a second start that asks the first to show its main window and leaves.
#include "platform/X11Connection.h"
#include "support/ProgramWindows.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>


using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

QList<QPair<xcb_window_t, bool>> mainWindowsOf(qint64 pid)
{
    return ProgramWindows::mainWindowsOf(X11Connection(), pid);
}

void requestClose(xcb_window_t window)
{
    ProgramWindows::requestClose(X11Connection(), window);
}

// The program with a home, configuration and runtime folder of its own, on the shared servers.
QProcessEnvironment privateEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"/.config", "/.local/share", "/.cache", "/runtime"})
        QDir().mkpath(home + QLatin1String(folder));
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // The recording-history page's web view refuses to start as root inside its sandbox.
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return environment;
}

// Whether the process has mapped a library whose file name contains the text.
bool hasMapped(qint64 pid, const QByteArray& library)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

TEST(ProgramStart, TheMainWindowShowsWithoutTheWebEngine)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    QTemporaryDir home(TestEnvironment::home() + "/program-XXXXXX");
    QProcess program;
    program.setProcessEnvironment(privateEnvironment(home.path()));
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(VORLIN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(TestEnvironment::PatienceMs));
    ASSERT_TRUE(waitUntil([&] { return mainWindowsOf(program.processId()).value(0).second; }));
    // The history page's engine starts when that page is shown, and nothing draws through a
    // graphics context.
    EXPECT_FALSE(hasMapped(program.processId(), "libQt6WebEngineCore"));
    EXPECT_FALSE(hasMapped(program.processId(), "_dri.so"));
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
}

TEST(SecondStart, TheSecondCopyShowsTheFirstsMainWindowAndLeaves)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    QTemporaryDir home(TestEnvironment::home() + "/program-XXXXXX");
    QProcess first;
    first.setProcessEnvironment(privateEnvironment(home.path()));
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.start(QStringLiteral(VORLIN_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(TestEnvironment::PatienceMs));
    ASSERT_TRUE(waitUntil([&] { return mainWindowsOf(first.processId()).value(0).second; })) << "the first shows its window";
    ASSERT_EQ(mainWindowsOf(first.processId()).size(), 1);

    const xcb_window_t window = mainWindowsOf(first.processId())[0].first;
    requestClose(window);
    ASSERT_TRUE(waitUntil([&] { return !mainWindowsOf(first.processId()).value(0).second; })) << "closing hides it";
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(privateEnvironment(home.path()));
    second.setStandardOutputFile(QProcess::nullDevice());
    second.start(QStringLiteral(VORLIN_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(TestEnvironment::PatienceMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return mainWindowsOf(first.processId()).value(0).second; })) << "shown again";
    EXPECT_EQ(mainWindowsOf(first.processId()).size(), 1);

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished();
    }
}
