#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A file the system cannot read, kept for the user instead of being overwritten.
namespace CorruptFile {

// Renames the file to "<path>.corrupt-<yyyyMMdd-HHmmss>" (the local time given); the new path, or
// none when it could not be renamed.
std::optional<QString> moveAside(const QString& path, const QDateTime& when);

} // namespace CorruptFile
