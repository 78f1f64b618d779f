/*
 * Keeps a native QWindow matched to a Qt Quick item. follow() runs when the item changes windows
 * and creates or reparents the native one; update() then sets its geometry and visibility, and
 * runs again on item changes and before each scene synchronisation. It compares with the current
 * state first, so these frequent calls change nothing while the item rests.
 */
#include "EmbeddedWindowSlot.h"

#include <QQuickItem>
#include <QQuickWindow>

EmbeddedWindowSlot::EmbeddedWindowSlot(QQuickItem* item, QObject* parent) : QObject(parent), m_item(item)
{
    connect(item, &QQuickItem::windowChanged, this, &EmbeddedWindowSlot::follow);
    for (auto changed : {&QQuickItem::visibleChanged, &QQuickItem::widthChanged, &QQuickItem::heightChanged})
        connect(item, changed, this, &EmbeddedWindowSlot::update);
    // The item may already be in a window, and windowChanged tells only of later changes.
    follow(item->window());
}

EmbeddedWindowSlot::~EmbeddedWindowSlot()
{
    // If the parent window has already destroyed the slot, the QPointer is null and this does
    // nothing.
    delete m_slot;
}

quintptr EmbeddedWindowSlot::windowId() const
{
    return m_slot ? m_slot->winId() : 0;
}

QSize EmbeddedWindowSlot::size() const
{
    return m_size;
}

qreal EmbeddedWindowSlot::devicePixelRatio() const
{
    return m_window ? m_window->devicePixelRatio() : 1.0;
}

bool EmbeddedWindowSlot::isShown() const
{
    return m_slot && m_slot->isVisible();
}

QQuickWindow* EmbeddedWindowSlot::itemWindow() const
{
    return m_window;
}

void EmbeddedWindowSlot::follow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    // Otherwise frames of the window left behind would still call update().
    if (m_window)
        m_window->disconnect(this);
    m_window = window;
    if (!window) {
        if (m_slot)
            m_slot->hide();
        return;
    }
    // A hidden slot stays a child of its last window and dies with it. If it survived, it moves
    // here; if not, the QPointer is null and a new one is made, with another windowId().
    if (m_slot) {
        m_slot->setParent(window);
    } else {
        m_slot = new QWindow(window);
        m_slot->create();
    }
    // Every change of the scene (a move of any ancestor, a popup opening) makes a frame.
    connect(window, &QQuickWindow::beforeSynchronizing, this, &EmbeddedWindowSlot::update);
    connect(window, &QWindow::visibleChanged, this, &EmbeddedWindowSlot::update);
    update();
    Q_EMIT windowCreated();
}

void EmbeddedWindowSlot::update()
{
    if (!m_item || !m_slot || !m_window)
        return;
    // Rounds outwards to whole pixels: x 10.4 with width 99.8 spans 10 to 111, so the width
    // becomes 101.
    const QRect rect = m_item->mapRectToScene(m_item->boundingRect()).toAlignedRect();
    if (m_slot->geometry() != rect)
        m_slot->setGeometry(rect);
    if (rect.size() != m_size) {
        m_size = rect.size();
        Q_EMIT sizeChanged(m_size);
    }
    const bool shown = m_item->isVisible() && m_window->isVisible() && !rect.isEmpty() && !coveredByPopup();
    if (m_slot->isVisible() != shown)
        m_slot->setVisible(shown);
}

bool EmbeddedWindowSlot::coveredByPopup() const
{
    // Qt Quick Controls put an open popup's item (and its dimmer) on the window's overlay layer.
    const QRectF area = m_item->mapRectToScene(m_item->boundingRect());
    for (QQuickItem* layer : m_window->contentItem()->childItems()) {
        // Compared by class name, as the overlay's C++ type is declared only in Qt's private
        // headers.
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* popup : layer->childItems()) {
            if (popup->isVisible() && popup->opacity() > 0 && popup->mapRectToScene(popup->boundingRect()).intersects(area))
                return true;
        }
    }
    return false;
}
