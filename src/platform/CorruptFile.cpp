/*
 * Renames a damaged file within its folder, which frees the original path for a fresh file.
 */
#include "CorruptFile.h"

#include <QFile>

namespace CorruptFile {

std::optional<QString> moveAside(const QString& path, const QDateTime& when)
{
    const QString aside = path + QStringLiteral(".corrupt-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // QFile::rename does not overwrite: an existing target makes it fail.
    if (!QFile::rename(path, aside))
        return std::nullopt;
    return aside;
}

} // namespace CorruptFile
