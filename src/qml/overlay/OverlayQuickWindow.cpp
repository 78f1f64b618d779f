/*
 * Loads one component into an overlay window and keeps the window's look in step with the
 * compositor. The flag m_compositing decides between a transparent window without a mask and a
 * grey one masked to a rounded rectangle. A resize, a new shapeRadius on the root item and a
 * change of the flag all lead to updateShape(), which works the mask out anew.
 */
#include "qml/overlay/OverlayQuickWindow.h"

#include "qml/UiModule.h"

#include <QPainterPath>
#include <QQmlProperty>
#include <QQuickItem>
#include <QRegion>
#include <QResizeEvent>
#include <QSurfaceFormat>

QColor OverlayQuickWindow::opaqueBackground()
{
    return QColor(128, 128, 128);
}

OverlayQuickWindow::OverlayQuickWindow(QQmlEngine* engine, const QString& moduleFile, QVariantMap initialProperties,
                                       bool compositing)
    : QQuickView(engine, nullptr)
{
    setFlags(Flags);
    // The format has to be set before the native window is created, as it cannot change
    // afterwards.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8); // an ARGB visual: real transparency once a compositor runs
    setFormat(surface);
    setResizeMode(QQuickView::SizeRootObjectToView);
    initialProperties.insert(QStringLiteral("compositing"), compositing);
    setInitialProperties(initialProperties);
    setSource(UiModule::componentUrl(moduleFile));
    if (QQuickItem* root = rootObject())
        QQmlProperty(root, QStringLiteral("shapeRadius")).connectNotifySignal(this, SLOT(updateShape()));
    m_compositing = !compositing; // so that the look is applied below
    setCompositing(compositing);
}

void OverlayQuickWindow::setCompositing(bool compositing)
{
    if (m_compositing == compositing)
        return;
    m_compositing = compositing;
    setColor(compositing ? QColor(Qt::transparent) : opaqueBackground());
    if (QQuickItem* root = rootObject())
        root->setProperty("compositing", compositing);
    updateShape();
}

void OverlayQuickWindow::raiseToFront()
{
    show();
    raise();
    update();
}

void OverlayQuickWindow::updateShape()
{
    QQuickItem* root = rootObject();
    // An empty region removes the mask, so a window that turns transparent loses its earlier
    // shape.
    if (m_compositing || !root) {
        setMask(QRegion());
        return;
    }
    // The radius is held to half the shorter side: 30 in a window of 100 by 40 becomes 20.
    const double radius = std::min({root->property("shapeRadius").toDouble(), width() / 2.0, height() / 2.0});
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void OverlayQuickWindow::resizeEvent(QResizeEvent* event)
{
    QQuickView::resizeEvent(event);
    updateShape();
}
