/*
 * Checks that private files end up readable and writable by their owner alone, and that a symbolic
 * link standing where such a file is expected is left as it is. One temporary root holds plain
 * files and links, one of them dangling. The paths go through tightenMode one at a time, then a
 * folder goes through tightenFiles, and only after both is the links' target examined. Atomic
 * writing comes last, on a path of its own.
 */
#include "platform/store/PrivateFile.h"
#include "platform/store/PrivateFolder.h"
#include "support/FileModes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
    return path;
}

} // namespace

// A link planted where a private file goes is not the file: what it names keeps its mode and its
// contents, whether the file is tightened alone or with its folder.
TEST(PrivateFile, APrivateFileIsTheOwnersAloneAndALinkInItsPlaceIsNeverFollowed)
{
    // Umask 022 turns the 0666 a new file asks for into 0644, so open.json starts out loose and
    // outside.txt has a known mode to compare with at the end.
    const FileModes::ScopedUmask umask(022);
    QTemporaryDir root(TestEnvironment::home() + QStringLiteral("/private-XXXXXX"));
    const QString folder = root.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    const QString open = writeFile(root.filePath(QStringLiteral("open.json")), "OPEN");
    const QString kept = writeFile(root.filePath(QStringLiteral("kept.json")), "KEPT");
    const QString outside = writeFile(root.filePath(QStringLiteral("outside.txt")), "OUTSIDE");
    ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString link = root.filePath(QStringLiteral("link.json"));
    ASSERT_TRUE(QFile::link(outside, link));
    const QString dangling = root.filePath(QStringLiteral("dangling.json"));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("gone")), dangling));
    const QString folderLink = folder + QStringLiteral("/link.m4a");
    ASSERT_TRUE(QFile::link(outside, folderLink));

    struct Case {
        QString path;
        bool tightened;
        int mode;
    };
    // The result tells whether a mode was changed: 0644 to 0600 gives true, a file already at 0600
    // gives false.
    const Case cases[] = {
        {open, true, 0600},
        {kept, false, 0600},
        {link, false, 0777}, // a link's own mode
        {dangling, false, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(PrivateFile::tightenMode(c.path), c.tightened);
        EXPECT_EQ(FileModes::permissions(c.path), c.mode);
    }
    PrivateFolder::tightenFiles(folder);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(folderLink).isSymLink());
    EXPECT_EQ(FileModes::permissions(outside), 0644) << "what the links name keeps its mode";
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "OUTSIDE");

    // The folder "new" is not made beforehand, so the write has to create it too.
    const QString written = root.filePath(QStringLiteral("new/secrets.json"));
    ASSERT_TRUE(PrivateFile::writeAtomically(written, "SECRET"));
    EXPECT_EQ(FileModes::permissions(written), 0600);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "SECRET");
}
