#include "OverlayIcon.h"

void OverlayIcon::setIcon(const QPixmap& icon)
{
    // Queued on this object: a view that goes away before then never gets it.
    QMetaObject::invokeMethod(
        this,
        [this, image = icon.toImage()] {
            m_image = image;
            Q_EMIT imageChanged();
        },
        Qt::QueuedConnection);
}
