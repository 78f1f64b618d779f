/*
 * Shortens a path by its home folder.
 */
#include "HomePath.h"

#include <QDir>

QString homeRelativePath(const QString& path, const QString& home)
{
    // The added slash keeps "/home/user2" from matching "/home/user"; the home folder itself stays
    // as written.
    if (home.isEmpty() || home == QLatin1String("/") || !path.startsWith(home + QLatin1Char('/')))
        return path;
    return QLatin1Char('~') + path.mid(home.size());
}

QString homeRelativePath(const QString& path)
{
    return homeRelativePath(path, QDir::homePath());
}
