#pragma once

#include <QByteArray>
#include <QString>

// Files that only their owner may read (mode 0600).
namespace PrivateFile {

// Replaces the file's contents in one step: readers see the old or the new contents, never a mix.
// Creates the parent folder when missing. The file ends up with mode 0600.
bool writeAtomically(const QString& path, const QByteArray& contents);

// Tightens the file's mode to 0600 when it allows more; true when it did so. A symbolic link is
// never followed: neither it nor what it names is changed.
bool tightenMode(const QString& path);

} // namespace PrivateFile
