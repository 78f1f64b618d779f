#pragma once

#include "util/Result.h"

#include <QFile>
#include <QString>

#include <memory>

// Opening a file that someone else named (the user's pick, a path in a journal) for reading, when
// only a regular file will do: a FIFO or a device would block the open or the read, or never end.
// Any thread.
namespace RegularFile {

// The file opened for reading, symbolic links followed; why not (a file of another type
// included) when it cannot be. Opening never blocks.
Result<std::unique_ptr<QFile>, QString> openForReading(const QString& path);

} // namespace RegularFile
