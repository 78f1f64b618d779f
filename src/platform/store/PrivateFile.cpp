#include "PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace PrivateFile {

bool writeAtomically(const QString& path, const QByteArray& contents)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // A file of its own (0600 from the start) renamed over the name: a link there is replaced,
    // never written through to what it names.
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(contents) != contents.size() || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

bool tightenMode(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    // A link is not the file: what it names may be anyone's, and stays as it is.
    if (encoded.isEmpty() || ::lstat(encoded.constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return false;
    if (!(status.st_mode & (S_IRWXG | S_IRWXO)))
        return false;
    // Refused for a link planted since the look.
    return ::fchmodat(AT_FDCWD, encoded.constData(), status.st_mode & S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace PrivateFile
