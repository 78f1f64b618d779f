#include "PrivateFile.h"

#include "platform/store/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace PrivateFile {

namespace {
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

bool writeAtomically(const QString& path, const QByteArray& contents)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && AtomicFile::write(path, contents, nullptr, ownerOnly);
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
