#pragma once

#include <QQuickView>

class QQmlEngine;

// The window kind of the overlay and its toasts: frameless, above every other window, left alone
// by the window manager (override-redirect: never stacked, moved or focused by it, on every
// workspace), never taking the keyboard focus and letting clicks through to the window below.
//
// With a compositor the window is transparent around its content. Without one nothing blends:
// the window is filled with a neutral grey that the content's opacity mixes with, and shaped to
// a rounded rectangle of the root item's `shapeRadius`, kept in step with its size and radius.
// Main thread only.
class OverlayQuickWindow : public QQuickView {
    Q_OBJECT
public:
    static constexpr Qt::WindowFlags Flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
    static QColor opaqueBackground();

    // Loads the component of the module with its initial properties; `compositing` is set on the
    // root item as well.
    OverlayQuickWindow(QQmlEngine* engine, const QString& moduleFile, QVariantMap initialProperties, bool compositing);

    bool isCompositing() const { return m_compositing; }
    void setCompositing(bool compositing);
    // In front of every other window, shown and redrawn.
    void raiseToFront();

public Q_SLOTS:
    void updateShape();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_compositing = false;
};
