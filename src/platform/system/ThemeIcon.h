#pragma once

#include "platform/system/IconThemeLookup.h"

#include <QIcon>
#include <QString>

// Icons from the freedesktop icon theme, standing in for the platform's named system images.
// Falls back to the Adwaita theme when the desktop names none. Main (GUI) thread.
namespace ThemeIcon {

// The theme icon of that freedesktop name; a null icon when the theme has none.
QIcon named(const QString& iconName);

// A system symbol name ("globe") through our one table of freedesktop equivalents; a null icon
// for a name outside the table or missing from the theme.
QIcon forSymbol(const QString& symbolName);
QString iconNameForSymbol(const QString& symbolName);

// The generic application icon.
QIcon genericApplication();

// Where the theme's icons are looked up: the theme folders, the theme and the pixmap folders.
IconThemeLookup::Folders searchFolders();

} // namespace ThemeIcon
