/*
 * Paints an image fitted and centred in the item under a rounded clip; a change through either
 * setter is signalled and asks for a repaint.
 */
#include "qml/overlay/AppIconItem.h"

#include <QPainter>
#include <QPainterPath>

AppIconItem::AppIconItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Signals and repaints even when the same image is set again, as images are not compared.
void AppIconItem::setImage(const QImage& image)
{
    m_image = image;
    Q_EMIT imageChanged();
    update();
}

void AppIconItem::setCornerRadius(double radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    Q_EMIT cornerRadiusChanged();
    update();
}

void AppIconItem::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const QRectF bounds(0, 0, width(), height());
    QSizeF fitted = m_image.size();
    // A 64 by 32 image in a 40 by 40 item becomes 40 by 20, and centring puts its top at y = 10.
    fitted.scale(bounds.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(bounds.center());
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}
