// The main of every test binary: a private home folder, then the application object, then the tests.

#include "support/TestEnvironment.h"
#include "util/Logger.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Must run before anything looks up these folders. The variables belong to the process, so
// programs started by the tests inherit them.
void pointHomeAt(const QString& home)
{
    const QByteArray root = QFile::encodeName(home);
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_STATE_HOME", root + "/.local/state");
    // An inherited value would still name a folder outside the private home.
    qunsetenv("XDG_DOCUMENTS_DIR");
    // A runtime folder given from outside is kept, because clients look there for the sockets of
    // running servers, such as the sound server's.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QDir().mkpath(home + QStringLiteral("/runtime"));
        // The XDG rules want this folder open to its owner alone (mode 0700).
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vorlin-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    // Any non-empty value keeps the folder, to look into after the run.
    home.setAutoRemove(qEnvironmentVariableIsEmpty("VORLIN_KEEP_TEST_HOME"));
    pointHomeAt(home.path());
    // The offscreen platform needs no display; a platform chosen by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Runs after the environment is complete, so the steps already see the private home.
    TestEnvironment::runBeforeApplicationSteps();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    Logger::shared().flush(); // before the home folder goes
    return status;
}
