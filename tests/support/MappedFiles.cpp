/*
 * Reads the process's own memory map and collects the matching paths, without duplicates.
 */
#include "MappedFiles.h"

#include <QFile>

QStringList mappedFilesContaining(const QStringList& fragments)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(/proc/self/maps cannot be read)")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // Anonymous mappings and entries such as [heap] have no slash.
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        const bool wanted = std::any_of(fragments.begin(), fragments.end(),
                                        [&](const QString& fragment) { return path.contains(fragment); });
        if (wanted && !found.contains(path))
            found.append(path);
    }
    return found;
}
