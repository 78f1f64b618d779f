/*
 * Gives tests their paths, waits that keep Qt running, child programs and figures from /proc. The
 * paths are read from environment variables on each call, so home() is the private folder only
 * once the test main has set HOME. The waits process events on the calling thread, so timers and
 * queued signals are delivered meanwhile. Steps registered by static initialisers stay in one list
 * until the main runs them.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <vector>

namespace TestEnvironment {

QString home()
{
    return qEnvironmentVariable("HOME");
}

QString sourceDir()
{
    return qEnvironmentVariable("VORLIN_SOURCE_DIR", QStringLiteral(VORLIN_DEFAULT_SOURCE_DIR));
}

QString binaryDir()
{
    return qEnvironmentVariable("VORLIN_BINARY_DIR", QStringLiteral(VORLIN_DEFAULT_BINARY_DIR));
}

QString fixturePath(const QString& path)
{
    return sourceDir() + QStringLiteral("/tests/fixtures/") + path;
}

QByteArray fixture(const QString& path)
{
    QFile file(fixturePath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList fixtureNames(const QString& folder)
{
    return QDir(fixturePath(folder)).entryList(QDir::Files, QDir::Name);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // time-out of zero.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the sleep keeps the loop from
        // using a whole core.
        QThread::msleep(1);
    }
    return true;
}

void spin(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    } while (!deadline.hasExpired());
}

namespace {

std::vector<void (*)()>& beforeApplicationSteps()
{
    static std::vector<void (*)()> steps; // filled by static initialisers, so made on first use
    return steps;
}

} // namespace

bool beforeApplication(void (*step)())
{
    beforeApplicationSteps().push_back(step);
    // The value only gives a static initialiser something to store, which is what makes the call
    // happen before main.
    return true;
}

void runBeforeApplicationSteps()
{
    for (void (*step)() : beforeApplicationSteps())
        step();
}

int run(const QString& program, const QStringList& arguments, QString* output, std::chrono::milliseconds timeout)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Also false for a program that could not start, which therefore gives -1 as well; *output
    // stays untouched on this path.
    if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    // The exit code means nothing after a crash, so that counts as -1 too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

qint64 processStatusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a field from matching a longer name. From "VmHWM: 1234 kB" the part after it
    // is trimmed and split at the space, which gives 1234.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace TestEnvironment
