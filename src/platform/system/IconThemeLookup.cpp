/*
 * Finds the image file for an icon name, searching the chosen theme and its parents, then the
 * fallback theme, then the plain pixmap folders. For each theme findInThemes() gathers the base
 * folders and the index through readTheme(), and lookupInTheme() picks the size folder nearest the
 * wanted size. Parsed indexes are shared by the whole process under a mutex and checked against
 * their file at each use; the icon files themselves are looked for on disk every time.
 */
#include "IconThemeLookup.h"

#include "platform/store/RegularFile.h"
#include "platform/system/KeyFile.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace IconThemeLookup {

namespace {

// In order of preference within one folder: a png there wins over an svg of the same name.
const char* const kExtensions[] = {"png", "svg", "xpm"};
const QString kFallbackTheme = QStringLiteral("hicolor");

// One size folder of a theme ("48x48/apps"), as its index describes it.
struct SizeFolder {
    QString path;
    enum class Type { Fixed, Scalable, Threshold } type = Type::Threshold;
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;
};

// What a theme's index says.
struct Index {
    QStringList inherits;
    QList<SizeFolder> folders;
};

// A theme may be spread over several base folders: its icons are looked for in each of them, but
// one index describes them all.
struct Theme {
    QStringList bases; // the base folders that hold this theme
    Index index;
};

// An index file as it was when read: a rewritten one is another.
struct FileVersion {
    QString path;
    // Nanoseconds, so that two writes within the same second can still differ; device and inode
    // tell apart a replacement file with equal time and length.
    qint64 modifiedNs = 0;
    qint64 bytes = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileVersion&) const = default;
};

size_t qHash(const FileVersion& version, size_t seed = 0)
{
    return qHashMulti(seed, version.path, version.modifiedNs, version.bytes, version.device, version.inode);
}

constexpr int kCachedIndexes = 32;
// Atomic because readIndex() counts outside its mutex.
std::atomic<int> indexReadCount = 0;

int number(const KeyFile::Group& group, const QString& key, int fallback)
{
    // A missing key reads as empty text, which fails to convert just as a malformed number does;
    // both give the fallback.
    bool ok = false;
    const int value = group.value(key).toInt(&ok);
    return ok ? value : fallback;
}

Index parseIndex(const QHash<QString, KeyFile::Group>& file)
{
    Index index;
    const KeyFile::Group main = file.value(QStringLiteral("Icon Theme"));
    for (const QString& parent : main.value(QStringLiteral("Inherits")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        index.inherits.append(parent.trimmed());
    const QStringList paths = main.value(QStringLiteral("Directories")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Bounds the work a single index can cause. Folders skipped below for their scale count
    // towards the limit as well.
    for (const QString& path : paths.mid(0, MaxFolders)) {
        const KeyFile::Group group = file.value(path);
        // Folders for other scales are drawn for other screens.
        if (number(group, QStringLiteral("Scale"), 1) != 1)
            continue;
        SizeFolder folder{.path = path, .size = number(group, QStringLiteral("Size"), 0)};
        const QString type = group.value(QStringLiteral("Type"));
        folder.type = type == QLatin1String("Fixed")      ? SizeFolder::Type::Fixed
                      : type == QLatin1String("Scalable") ? SizeFolder::Type::Scalable
                                                          : SizeFolder::Type::Threshold;
        // Without limits of its own a folder covers just its Size: a Scalable one with Size=48
        // then fits 48 alone.
        folder.minSize = number(group, QStringLiteral("MinSize"), folder.size);
        folder.maxSize = number(group, QStringLiteral("MaxSize"), folder.size);
        folder.threshold = number(group, QStringLiteral("Threshold"), 2);
        index.folders.append(folder);
    }
    return index;
}

// The index file's version; nothing when it is not a regular file.
std::optional<FileVersion> versionOf(const QString& path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileVersion{.path = path,
                       .modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
                       .bytes = qint64(status.st_size),
                       .device = quint64(status.st_dev),
                       .inode = quint64(status.st_ino)};
}

// The index at that path, read again only when its file has changed.
std::optional<Index> readIndex(const QString& path)
{
    static std::mutex mutex;
    static QCache<FileVersion, Index> indexes(kCachedIndexes);
    // Taken before the file is read: if it is rewritten in between, the new content is stored
    // under the old version, and the next call sees another version and reads again.
    const std::optional<FileVersion> version = versionOf(path);
    if (!version)
        return std::nullopt;
    {
        // Held only around the cache, not while reading the file. Two threads may therefore parse
        // the same index, and the later insert replaces the earlier. Callers get a copy, since an
        // insert may evict the cached object.
        std::lock_guard lock(mutex);
        if (const Index* index = indexes.object(*version))
            return *index;
    }
    ++indexReadCount;
    const std::optional<QHash<QString, KeyFile::Group>> file = KeyFile::read(path);
    if (!file)
        return std::nullopt;
    Index index = parseIndex(*file);
    std::lock_guard lock(mutex);
    indexes.insert(*version, new Index(index));
    return index;
}

std::optional<Theme> readTheme(const QStringList& bases, const QString& name)
{
    Theme theme;
    std::optional<Index> index;
    for (const QString& base : bases) {
        const QString folder = base + QLatin1Char('/') + name;
        if (!QFileInfo(folder).isDir())
            continue;
        // Kept even when this folder has no index file: a user's folder may hold just a few extra
        // icons for a theme described elsewhere.
        theme.bases.append(folder);
        // Asked again in each base until one gives an index, so the first readable index wins.
        if (!index)
            index = readIndex(folder + QStringLiteral("/index.theme"));
    }
    if (!index)
        return std::nullopt;
    theme.index = std::move(*index);
    return theme;
}

// How far the folder's icons are from the wanted size; 0 when they fit it. In 64 bits: an index
// may give any size an int holds, and their differences do not fit one.
qint64 distance(const SizeFolder& folder, qint64 size)
{
    switch (folder.type) {
    case SizeFolder::Type::Fixed:
        return std::abs(folder.size - size);
    case SizeFolder::Type::Scalable:
        // With limits 16 to 256 a wanted 64 gives 0, and a wanted 512 gives 256.
        return size < folder.minSize ? folder.minSize - size : size > folder.maxSize ? size - folder.maxSize : 0;
    case SizeFolder::Type::Threshold:
        // Size 48 with threshold 2 fits 46 to 50. Outside that the distance runs to minSize or
        // maxSize: with both at 48 a wanted 64 gives 16.
        if (size < qint64(folder.size) - folder.threshold)
            return std::abs(folder.minSize - size);
        if (size > qint64(folder.size) + folder.threshold)
            return std::abs(size - folder.maxSize);
        return 0;
    }
    return std::numeric_limits<qint64>::max();
}

// The icon's file in one size folder of the theme, in the first base folder that has it.
QString fileInFolder(const Theme& theme, const SizeFolder& folder, const QString& iconName)
{
    // The base folder counts before the extension: an xpm in the first base wins over a png in the
    // second.
    for (const QString& base : theme.bases) {
        for (const char* extension : kExtensions) {
            const QString file = QStringLiteral("%1/%2/%3.%4").arg(base, folder.path, iconName, QLatin1String(extension));
            if (RegularFile::exists(file))
                return file;
        }
    }
    return {};
}

QString lookupInTheme(const Theme& theme, const QString& iconName, int size)
{
    QString closest;
    qint64 closestDistance = std::numeric_limits<qint64>::max();
    for (const SizeFolder& folder : theme.index.folders) {
        const qint64 away = distance(folder, size);
        // Skips the disk checks for a folder that could not win; on a tie the one listed first
        // stays. Wanting 64 from Fixed folders 48, 128 and 72, the distances are 16, 64 and 8: if
        // 48 has the icon, 128 is passed over and 72 replaces it when it has the icon too.
        if (away >= closestDistance)
            continue;
        QString file = fileInFolder(theme, folder, iconName);
        if (file.isEmpty())
            continue;
        if (away == 0)
            return file;
        closest = std::move(file);
        closestDistance = away;
    }
    return closest;
}

// The theme, then what it inherits, depth first; each theme once.
QString findInThemes(const Folders& folders, const QString& themeName, const QString& iconName, int size,
                     QSet<QString>& visited)
{
    // Names also come from the Inherits lines of index files: a slash could lead out of the base
    // folders, and themes that inherit each other would recurse without end.
    if (themeName.isEmpty() || themeName.contains(QLatin1Char('/')) || visited.contains(themeName))
        return {};
    visited.insert(themeName);
    const std::optional<Theme> theme = readTheme(folders.themeBases, themeName);
    if (!theme)
        return {};
    // Any size found in this theme beats an exact fit in a parent.
    if (QString file = lookupInTheme(*theme, iconName, size); !file.isEmpty())
        return file;
    for (const QString& parent : theme->index.inherits) {
        if (QString file = findInThemes(folders, parent, iconName, size, visited); !file.isEmpty())
            return file;
    }
    return {};
}

} // namespace

QString find(const Folders& folders, const QString& iconName, int sizePx)
{
    if (iconName.isEmpty() || iconName.contains(QLatin1Char('/')))
        return {};
    // Shared by both rounds, so a fallback theme already reached through inheritance is not
    // searched again.
    QSet<QString> visited;
    for (const QString& theme : {folders.themeName, kFallbackTheme}) {
        if (QString file = findInThemes(folders, theme, iconName, sizePx, visited); !file.isEmpty())
            return file;
    }
    // These folders have no index and no sizes, so the wanted size plays no part here.
    for (const QString& folder : folders.pixmapFolders) {
        for (const char* extension : kExtensions) {
            const QString file = QStringLiteral("%1/%2.%3").arg(folder, iconName, QLatin1String(extension));
            if (RegularFile::exists(file))
                return file;
        }
    }
    return {};
}

int indexReads()
{
    return indexReadCount;
}

} // namespace IconThemeLookup
