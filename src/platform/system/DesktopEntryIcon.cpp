#include "DesktopEntryIcon.h"

#include "platform/store/RegularFile.h"
#include "platform/system/IconThemeLookup.h"
#include "platform/system/ThemeIcon.h"

#include <QBuffer>
#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace DesktopEntryIcon {

namespace {

// A file as it was when decoded: a rewritten one is another.
struct FileVersion {
    QString path;
    QDateTime modified;
    qint64 bytes = 0;
    bool operator==(const FileVersion&) const = default;
};

size_t qHash(const FileVersion& version, size_t seed = 0)
{
    return qHashMulti(seed, version.path, version.modified, version.bytes);
}

int decodingCount = 0;

QIcon decode(const QString& path)
{
    ++decodingCount;
    std::optional<QByteArray> bytes = RegularFile::read(path, MaxFileBytes);
    if (!bytes)
        return {};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    const QByteArray format = reader.format();
    const bool scalable = format == "svg" || format == "svgz";
    // Decoding a huge image takes seconds and its full size in memory, scaled down or not.
    if (!scalable && natural.isValid() && (natural.width() > MaxImageSidePx || natural.height() > MaxImageSidePx))
        return {};
    if (natural.isValid() && (scalable || natural.width() > SizePx || natural.height() > SizePx))
        reader.setScaledSize(natural.scaled(SizePx, SizePx, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

QIcon load(const QString& iconValue)
{
    if (QFileInfo(iconValue).isAbsolute())
        return fromFile(iconValue);
    const QString file = IconThemeLookup::find(ThemeIcon::searchFolders(), iconValue, SizePx);
    return file.isEmpty() ? QIcon() : fromFile(file);
}

QIcon fromFile(const QString& path)
{
    // Kept for the life of the process: its pixmaps must not outlive the application object.
    static auto* icons = new QCache<FileVersion, QIcon>(CachedFiles); // one cost per file
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const FileVersion version{.path = info.absoluteFilePath(), .modified = info.lastModified(), .bytes = info.size()};
    if (const QIcon* icon = icons->object(version))
        return *icon;
    const QIcon icon = decode(path);
    icons->insert(version, new QIcon(icon));
    return icon;
}

int decodings()
{
    return decodingCount;
}

} // namespace DesktopEntryIcon
