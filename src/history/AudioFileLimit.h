#pragma once

#include <QString>

// The largest audio file the history page takes in, whether imported or posted by the page.
namespace AudioFileLimit {

constexpr qint64 kMaximumBytes = 200 * 1024 * 1024;

// What the user is told of a larger file.
inline QString tooLargeMessage()
{
    return QStringLiteral("文件过大（上限 200 MB）");
}

} // namespace AudioFileLimit
