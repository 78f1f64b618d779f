#pragma once

#include <QString>

#include <optional>

// Folders that only their owner may enter (mode 0700), for files that hold what the user said.
// Touches only the file system: any thread.
namespace PrivateFolder {

// Makes the folder (its parents as the umask makes them) or tightens the one there to 0700.
// True when it now is a folder of ours, not a symbolic link, that nobody else may enter.
bool ensure(const QString& path);

// Tightens every regular file directly in the folder to 0600 (files made before we did so).
void tightenFiles(const QString& path);

// The user's runtime folder ($XDG_RUNTIME_DIR) when it is a folder of ours (tightened to 0700, as
// Qt does); else a folder of our own in the temporary folder ("vorlin-<uid>"), made private; none
// when that name is taken by something that is not ours.
std::optional<QString> runtime();

} // namespace PrivateFolder
