#pragma once

#include <QIcon>
#include <QString>

// The icon that a desktop entry's Icon value names: an absolute file, or a name in the desktop's
// icon theme (IconThemeLookup). The file is read only when it is a regular file of bounded size,
// and decoded at once, at most at the kept size, so the icon never goes back to it. An image
// larger than MaxImageSidePx a side (by its header) is refused undecoded. The icons of the last
// CachedFiles files are kept: a file whose time and length are unchanged is not read again.
// GUI thread.
namespace DesktopEntryIcon {

// The size looked up in the theme, and the largest an image is kept at.
constexpr int SizePx = 64;
constexpr qint64 MaxFileBytes = 8 << 20;
constexpr int MaxImageSidePx = 4096;
constexpr int CachedFiles = 64;

// A null icon when nothing is found, the file holds no image or it is too large.
QIcon load(const QString& iconValue);
QIcon fromFile(const QString& path);

// How many times a file has been decoded so far (its header read, for a refused one).
int decodings();

} // namespace DesktopEntryIcon
