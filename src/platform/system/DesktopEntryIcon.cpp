#include "DesktopEntryIcon.h"

#include "platform/store/RegularFile.h"
#include "platform/system/IconThemeLookup.h"
#include "platform/system/ThemeIcon.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace DesktopEntryIcon {

QIcon load(const QString& iconValue)
{
    if (QFileInfo(iconValue).isAbsolute())
        return fromFile(iconValue);
    const QString file = IconThemeLookup::find(ThemeIcon::searchFolders(), iconValue, SizePx);
    return file.isEmpty() ? QIcon() : fromFile(file);
}

QIcon fromFile(const QString& path)
{
    std::optional<QByteArray> bytes = RegularFile::read(path, MaxFileBytes);
    if (!bytes)
        return {};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    const QByteArray format = reader.format();
    const bool scalable = format == "svg" || format == "svgz";
    if (natural.isValid() && (scalable || natural.width() > SizePx || natural.height() > SizePx))
        reader.setScaledSize(natural.scaled(SizePx, SizePx, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace DesktopEntryIcon
