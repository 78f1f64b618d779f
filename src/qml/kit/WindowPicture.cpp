/*
 * Grabs the window into an image and paints it shifted, so that each part lands where the window
 * showed it.
 */
#include "WindowPicture.h"

#include <QPainter>
#include <QQuickWindow>

WindowPicture::WindowPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void WindowPicture::capture(QQuickItem* except)
{
    QQuickWindow* shown = window();
    if (!shown)
        return;
    // Only an item that was visible is hidden and shown again; one already hidden stays hidden.
    const bool wasVisible = except && except->isVisible();
    if (wasVisible)
        except->setVisible(false);
    m_image = shown->grabWindow();
    // A grab 1600 pixels wide of a window 800 wide gives a ratio of 2.
    if (shown->width() > 0) // the grab's pixels per point, which it need not say itself
        m_image.setDevicePixelRatio(qreal(m_image.width()) / shown->width());
    if (wasVisible)
        except->setVisible(true);
    update();
}

void WindowPicture::clear()
{
    m_image = QImage();
    update();
}

void WindowPicture::paint(QPainter* painter)
{
    // For an item at (20, 30) in the scene the image is drawn at (-20, -30).
    if (!m_image.isNull())
        painter->drawImage(-mapToScene(QPointF(0, 0)), m_image); // the window's top left
}
