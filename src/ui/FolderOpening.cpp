/*
 * Hands an existing folder to the caller's opener as an absolute file URL; anything else returns
 * false.
 */
#include "FolderOpening.h"

#include <QFileInfo>

namespace FolderOpening {

bool open(const QString& path, const std::function<void(const QUrl&)>& openUrl)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    return true;
}

} // namespace FolderOpening
