/*
 * Writes to a temporary file through QSaveFile, which replaces the target only in commit().
 */
#include "AtomicFile.h"

#include <QSaveFile>

namespace AtomicFile {

bool write(const QString& path, const QByteArray& contents, QString* errorText,
           std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    // The chain stops at its first failure, so a short write never reaches commit().
    const bool written = file.open(QIODevice::WriteOnly) && (!permissions || file.setPermissions(*permissions))
        && file.write(contents) == contents.size() && file.commit();
    if (!written) {
        if (errorText)
            *errorText = file.errorString();
        file.cancelWriting();
    }
    return written;
}

} // namespace AtomicFile
