#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// Files whose names come from outside (the user's pick, a path in a journal, desktop entries and
// the icons they name): only a regular file is opened, so a FIFO or a device can neither stall the
// open or the read nor act on being opened. Opening never blocks; reading is blocking file access.
// Any thread.
namespace RegularFile {

// Whether the path (its links followed) is a regular file.
bool exists(const QString& path);

// The file opened for reading, symbolic links followed; why not (a file of another type
// included) when it cannot be.
Result<std::unique_ptr<QFile>, QString> openForReading(const QString& path);

// The file's bytes, or why not: it is missing, not a regular file, longer than maxBytes or
// unreadable. Never reads more than maxBytes and one byte.
Result<QByteArray, QString> readAll(const QString& path, qint64 maxBytes);
// The same without the reason.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes);

} // namespace RegularFile
