/*
 * Checks that ensure makes a folder, or tightens an existing one, to mode 0700, and refuses a link
 * or another user's folder, while tightenFiles brings a file inside to 0600. All steps share one
 * temporary root under a fixed umask. The ownership steps come last because only root can give a
 * folder away; for other users the test ends there as skipped, before the choice of a runtime
 * folder.
 */
#include "platform/store/PrivateFolder.h"
#include "support/FileModes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(PrivateFolder, AFolderIsMadeOrTightenedToTheOwnersAloneAndOnlyOursIsTaken)
{
    // Umask 022 makes new folders 0755 and new files 0644, the loose modes the steps below start
    // from.
    const FileModes::ScopedUmask umask(022);
    QTemporaryDir root(TestEnvironment::home() + QStringLiteral("/private-XXXXXX"));
    const QString made = root.filePath(QStringLiteral("a/b/made"));
    const QString loose = root.filePath(QStringLiteral("loose"));
    const QString link = root.filePath(QStringLiteral("link"));
    QDir().mkpath(loose);
    QFile::link(loose, link);

    EXPECT_TRUE(PrivateFolder::ensure(made));
    EXPECT_EQ(FileModes::permissions(made), 0700);
    EXPECT_EQ(FileModes::permissions(root.filePath(QStringLiteral("a"))), 0755) << "parents as the umask makes them";
    ASSERT_EQ(FileModes::permissions(loose), 0755);
    EXPECT_TRUE(PrivateFolder::ensure(loose));
    EXPECT_EQ(FileModes::permissions(loose), 0700);
    EXPECT_FALSE(PrivateFolder::ensure(link)) << "a link is not the folder it names";

    QFile file(loose + QStringLiteral("/take.m4a"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(FileModes::permissions(file.fileName()), 0644);
    PrivateFolder::tightenFiles(loose);
    EXPECT_EQ(FileModes::permissions(file.fileName()), 0600);

    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder takes root to make";
    const QString foreign = root.filePath(QStringLiteral("foreign"));
    QDir().mkpath(foreign);
    // chown leaves the mode at 0755, so finding 0755 after the refusal shows the folder was not
    // touched.
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    EXPECT_FALSE(PrivateFolder::ensure(foreign));
    EXPECT_EQ(FileModes::permissions(foreign), 0755) << "not ours to change";

    // A runtime folder named in the environment but not ours is passed over for one of our own.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(foreign));
    // The folder chosen instead is expected under TMPDIR, named after the effective user id:
    // vorlin-0 here, as only root gets this far.
    qputenv("TMPDIR", QFile::encodeName(root.path()));
    const std::optional<QString> chosen = PrivateFolder::runtime();
    qputenv("XDG_RUNTIME_DIR", runtime);
    tmpdir.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir);
    EXPECT_EQ(chosen, root.filePath(QStringLiteral("vorlin-%1").arg(::geteuid())));
}
