/*
 * Writes and reads a window's role as a Latin-1 STRING property, over an X connection opened for
 * each call and closed at its end.
 */
#include "WindowRole.h"

#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace WindowRole {

namespace {

constexpr const char* kRoleAtom = "WM_WINDOW_ROLE";

} // namespace

void set(QWindow& window, const QString& role)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const X11Connection x;
    if (!x.ok())
        return;
    const QByteArray value = role.toLatin1();
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), x.atom(kRoleAtom, true),
                        XCB_ATOM_STRING, 8, uint32_t(value.size()), value.constData());
}

QString of(unsigned long windowId)
{
    const X11Connection x;
    if (!x.ok())
        return {};
    // Unlike set(), this does not create the atom: while no client has made it, property() gets
    // XCB_ATOM_NONE and returns empty.
    return QString::fromLatin1(x.property(xcb_window_t(windowId), x.atom(kRoleAtom), XCB_ATOM_STRING));
}

} // namespace WindowRole
