// The onboarding's relaunch with two real processes: the copy that relaunches is still tearing
// down while the new one starts, and the new one must stay and own the single instance.
#include "platform/system/SingleInstance.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// The probe's log: "<pid> <what>" lines.
QList<QPair<qint64, QString>> readLog(const QString& path)
{
    QList<QPair<qint64, QString>> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            lines.append({parts[0].toLongLong(), QString::fromUtf8(parts[1])});
    }
    return lines;
}

// Runs the test's steps with XDG_RUNTIME_DIR pointing at the probes' runtime folder.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString& folder) : m_previous(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", m_previous); }

private:
    QByteArray m_previous;
};

// Ends a process that is a child of this one (as an adopted orphan) and reaps it.
void endChild(pid_t pid)
{
    ::kill(pid, SIGTERM);
    const bool ended = TestEnvironment::waitUntil([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

} // namespace

TEST(Relaunch, TheNewCopyStaysAndOwnsTheInstance)
{
    // The new copy is started detached; as an orphan it becomes this process's child, to reap.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir home(TestEnvironment::home() + QStringLiteral("/relaunch-XXXXXX"));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    const QString log = home.filePath(QStringLiteral("probe.log"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("VORLIN_PROBE_LOG"), log);

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.start(QStringLiteral(RELAUNCH_PROBE), {});
    ASSERT_TRUE(first.waitForStarted(TestEnvironment::PatienceMs));
    const qint64 firstPid = first.processId();
    ASSERT_TRUE(first.waitForFinished(TestEnvironment::PatienceMs)) << "the first copy relaunches and ends";
    EXPECT_EQ(first.exitCode(), 0);

    const QList<QPair<qint64, QString>> lines = readLog(log);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], (QPair<qint64, QString>(firstPid, QStringLiteral("first"))));
    const pid_t successor = pid_t(lines[1].first);
    EXPECT_NE(successor, firstPid);
    EXPECT_EQ(lines[1].second, QStringLiteral("first")) << "the new copy owns the instance";
    if (lines[1].second != QStringLiteral("first")) {
        ::waitpid(successor, nullptr, 0);
        return;
    }
    EXPECT_EQ(::waitpid(successor, nullptr, WNOHANG), 0) << "and stays running";

    {
        RuntimeFolder folder(runtime);
        SingleInstance later(QStringLiteral("vorlin"));
        EXPECT_EQ(later.claim(), SingleInstance::Claim::Another);
    }
    EXPECT_TRUE(TestEnvironment::waitUntil([&] {
        return readLog(log).contains(QPair<qint64, QString>(successor, QStringLiteral("activated")));
    })) << "a later start reaches it";
    endChild(successor);
}
