#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opening a folder in the file manager from a path that may come from outside (a catalogue
// entry): only an existing folder opens, never a file or a missing path.
namespace FolderOpening {

void open(const QString& path, const std::function<void(const QUrl&)>& openUrl);

} // namespace FolderOpening
