#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files whose names come from outside (desktop entries, icons they name): only a regular file is
// read, and only up to a bound, so a FIFO, a device or a huge file can neither stall nor flood
// the reader. Blocking file access; any thread.
namespace RegularFile {

// Whether the path (its links followed) is a regular file.
bool exists(const QString& path);

// The file's bytes; nothing when it is missing, not a regular file, longer than maxBytes or
// unreadable.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes);

} // namespace RegularFile
