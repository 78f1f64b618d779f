/*
 * Sets the X input focus to a window directly; a null window or another platform leaves it alone.
 */
#include "KeyboardFocus.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace KeyboardFocus {

void give(const QWindow* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!window || !x11)
        return;
    xcb_connection_t* connection = x11->connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    // Without this the request could sit in xcb's output buffer.
    xcb_flush(connection);
}

} // namespace KeyboardFocus
