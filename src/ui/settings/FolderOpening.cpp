/*
 * Checks the path on disk, then passes an absolute file URL to the caller's opener.
 */
#include "FolderOpening.h"

#include <QFileInfo>

namespace FolderOpening {

void open(const QString& path, const std::function<void(const QUrl&)>& openUrl)
{
    if (!path.isEmpty() && QFileInfo(path).isDir())
        openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace FolderOpening
