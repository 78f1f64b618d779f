#pragma once

#include <QHash>
#include <QString>

#include <optional>

// The key-file format of desktop entries and icon themes: "[Group]" lines, each followed by
// "Key=Value" lines; "#" starts a comment line. Read only from a regular file of bounded size.
// Blocking file access; any thread.
namespace KeyFile {

using Group = QHash<QString, QString>;

// Larger than any real entry or theme index.
constexpr qint64 MaxBytes = 1 << 20;

// Every group by its name, with the values' string escapes undone (a key given twice keeps its
// last value); nothing when the file cannot be read.
std::optional<QHash<QString, Group>> read(const QString& filePath);

} // namespace KeyFile
