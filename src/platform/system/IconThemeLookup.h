#pragma once

#include <QString>
#include <QStringList>

// The file of a named icon by the freedesktop icon theme rules: the theme, the themes it
// inherits (depth first) and then "hicolor", each in every base folder that holds it, taking the
// folder whose size is closest to the one wanted; then the plain pixmap folders. Only regular
// files count, and theme indexes are read as bounded key files, at most MaxFolders size folders
// each. An index is read once per version of its file (its time, size and inode), so a lookup
// costs file checks only. Blocking file access; any thread.
namespace IconThemeLookup {

// More than any real theme lists; the folders after them are not looked in.
constexpr int MaxFolders = 1024;

struct Folders {
    QStringList themeBases;    // folders that hold themes (".../icons")
    QString themeName;         // the desktop's theme; may be empty
    QStringList pixmapFolders; // folders of plain icons (".../pixmaps")
};

// The icon's file; empty when none is found. An empty name, or one with a "/", names none.
QString find(const Folders& folders, const QString& iconName, int sizePx);

// How many theme indexes were read so far.
int indexReads();

} // namespace IconThemeLookup
