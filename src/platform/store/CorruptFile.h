#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A file the system cannot read, kept for the user instead of being overwritten.
namespace CorruptFile {

// Renames the file to "<path>.corrupt-<yyyyMMdd-HHmmss>" (the local time given); the new path, or
// none when it could not be renamed.
std::optional<QString> moveAside(const QString& path, const QDateTime& when);
// Copies the file to that name and leaves it in place; the copy's path, or none when it could not
// be made.
std::optional<QString> copyAside(const QString& path, const QDateTime& when);

} // namespace CorruptFile
