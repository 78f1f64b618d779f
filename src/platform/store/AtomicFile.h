#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace AtomicFile {

// Replaces the file's contents in one step (readers see the old or the new contents, never a
// mix); the folder must exist. With permissions, the new file has exactly those, set before any
// byte is written. On failure *errorText (when given) says why and nothing changed.
bool write(const QString& path, const QByteArray& contents, QString* errorText = nullptr,
           std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace AtomicFile
