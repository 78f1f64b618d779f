#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QQuickItem;
class QQuickWindow;
class QWindow;

// A native child window of an item's Qt Quick window, kept over the item: its place and size
// follow the item's, and it is shown only while the item is visible on screen, has a size and
// no open popup of that window overlaps it (another program's window inside it would cover the
// popup). Another process puts its own window into it.
//
// Main thread only. The slot's window goes with the item's window or with the slot.
class EmbeddedWindowSlot : public QObject {
    Q_OBJECT
public:
    explicit EmbeddedWindowSlot(QQuickItem* item, QObject* parent = nullptr);
    ~EmbeddedWindowSlot() override;

    // The native window to embed into; 0 until the item is in a window.
    quintptr windowId() const;
    // The slot's size in logical pixels and the scale of the item's window.
    QSize size() const;
    qreal devicePixelRatio() const;
    bool isShown() const;
    QQuickWindow* itemWindow() const;

Q_SIGNALS:
    void windowCreated();
    void sizeChanged(QSize size);

private:
    void follow(QQuickWindow* window);
    void update();
    bool coveredByPopup() const;

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QPointer<QWindow> m_slot; // a child of m_window
    QSize m_size;
};
