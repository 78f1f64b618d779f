/*
 * Runs the store's start-up in a child process, because a failure there ends the process and would
 * take the test program with it. openIn() points the child at a data folder, and the tests judge
 * its exit code, its output, the store file and the log.
 */
#include "util/ModelContainer.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The default exit code of -1 stands for a child that did not start, crashed or ran out of time.
struct Outcome {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

Outcome openIn(const QString& dataHome)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the data folder changes; the rest of the environment, HOME included, is inherited, so
    // the child logs into the test home's Documents.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(OPEN_MODEL_STORE), {});
    if (!process.waitForFinished(TestEnvironment::PatienceMs) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(ModelContainer, StartUpOpensTheStoreInApplicationSupport)
{
    const QString dataHome = TestEnvironment::home() + QStringLiteral("/data-ok");
    const Outcome run = openIn(dataHome);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(run.standardOutput, QStringLiteral("opened\n"));
    EXPECT_TRUE(QFile::exists(dataHome + QStringLiteral("/vorlin/default.store")));
}

TEST(ModelContainer, AStoreThatCannotBeCreatedEndsTheProcessWithTheFatalMessage)
{
    const QString dataHome = TestEnvironment::home() + QStringLiteral("/data-blocked");
    QDir().mkpath(dataHome);
    QFile blocker(dataHome + QStringLiteral("/vorlin")); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString documents = TestEnvironment::home() + QStringLiteral("/Documents");
    const Outcome run = openIn(dataHome);
    EXPECT_EQ(run.exitCode, ModelContainer::ExitCode);
    EXPECT_FALSE(run.standardOutput.contains(QStringLiteral("opened")));
    EXPECT_TRUE(run.standardError.startsWith(QStringLiteral("Could not create ModelContainer: cannot create the folder")))
        << run.standardError.toStdString();

    // The logger was drained before the exit.
    const QStringList logs = QDir(documents).entryList({QStringLiteral("vorlin-*.log")});
    ASSERT_FALSE(logs.isEmpty());
    // The folder may hold several months' files. entryList() sorts by name and the names carry
    // year and month, so the last is the newest.
    QFile log(documents + QLatin1Char('/') + logs.last());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("[ERROR] ModelContainer.cpp:")));
}
