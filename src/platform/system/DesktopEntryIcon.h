#pragma once

#include <QIcon>
#include <QString>

// The icon that a desktop entry's Icon value names: an absolute file, or a name in the desktop's
// icon theme (IconThemeLookup). The file is read once, only when it is a regular file of bounded
// size, and decoded at once, so the icon never goes back to it. GUI thread.
namespace DesktopEntryIcon {

// The size looked up in the theme, and the largest an image is kept at.
constexpr int SizePx = 64;
constexpr qint64 MaxFileBytes = 8 << 20;

// A null icon when nothing is found or the file holds no image.
QIcon load(const QString& iconValue);
QIcon fromFile(const QString& path);

} // namespace DesktopEntryIcon
