/*
 * Keeps a damaged file under a time-stamped name beside the original, by renaming or copying it.
 */
#include "CorruptFile.h"

#include <QFile>

namespace CorruptFile {

namespace {

QString asidePath(const QString& path, const QDateTime& when)
{
    return path + QStringLiteral(".corrupt-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

std::optional<QString> moveAside(const QString& path, const QDateTime& when)
{
    const QString aside = asidePath(path, when);
    // QFile::rename does not overwrite, so a second call within the same second returns none.
    if (!QFile::rename(path, aside))
        return std::nullopt;
    return aside;
}

std::optional<QString> copyAside(const QString& path, const QDateTime& when)
{
    const QString aside = asidePath(path, when);
    if (!QFile::copy(path, aside))
        return std::nullopt;
    return aside;
}

} // namespace CorruptFile
