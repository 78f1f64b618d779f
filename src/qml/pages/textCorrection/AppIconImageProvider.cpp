/*
 * Turns an image id into a pixmap by way of the identifier it encodes and the icon listed for
 * that.
 */
#include "qml/pages/textCorrection/AppIconImageProvider.h"

#include "ui/pages/textCorrection/RunningAppIcons.h"

namespace {
constexpr int kDefaultSide = 32;
}

AppIconImageProvider::AppIconImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QPixmap AppIconImageProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize)
{
    // A size with an empty side, such as 48 × 0, counts as no request and gives 32 × 32.
    const QSize side = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(kDefaultSide, kDefaultSide);
    const QIcon icon = RunningAppIcons::icon(RunningAppIcons::identifierOfImageId(id));
    QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(side);
    // QIcon::pixmap may return a smaller image than asked.
    if (!pixmap.isNull() && pixmap.size() != side)
        pixmap = pixmap.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = pixmap.size();
    return pixmap;
}
