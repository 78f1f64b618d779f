/*
 * Makes or checks folders by what lstat reports of them, so a symbolic link is refused whatever it
 * names. runtime relies on ensure for both of its candidates, and tightenFiles hands the files of
 * a folder to PrivateFile::tightenMode.
 */
#include "PrivateFolder.h"

#include "platform/store/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {

namespace {

// A folder of ours that nobody else may enter, looked at without following a link.
bool isPrivate(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

bool ensure(const QString& path)
{
    // Cleaning drops a trailing slash, with which lstat would follow a link instead of reporting
    // it.
    const QString clean = QDir::cleanPath(path);
    const QByteArray encoded = QFile::encodeName(clean);
    if (encoded.isEmpty())
        return false;
    // Most calls find it as it should be: one look, no folder made.
    if (isPrivate(encoded))
        return true;
    QDir().mkpath(QFileInfo(clean).absolutePath());
    // An existing entry is no failure yet: the checks below decide whether it is a folder of ours.
    // A missing parent makes mkdir fail here, so the result of mkpath is not needed.
    if (::mkdir(encoded.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    // With 0755 the mask leaves 055, so the mode becomes 0700.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(encoded.constData(), S_IRWXU) != 0)
        return false;
    return isPrivate(encoded);
}

void tightenFiles(const QString& path)
{
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files)
        PrivateFile::tightenMode(file.filePath());
}

std::optional<QString> runtime()
{
    const QString given = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!given.isEmpty() && QDir::isAbsolutePath(given) && ensure(given))
        return QDir::cleanPath(given);
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("vorlin-%1").arg(::geteuid()));
    if (ensure(own))
        return own;
    return std::nullopt;
}

} // namespace PrivateFolder
