#include "Compositor.h"

#include "platform/X11Connection.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace Compositor {

bool isRunning()
{
    const X11Connection x;
    if (!x.ok())
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x.screenNumber());
    const X11Connection::Atom selection = x.atom(name.constData());
    if (selection == XCB_ATOM_NONE)
        return false; // nobody ever took it
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(x.get(), xcb_get_selection_owner(x.get(), selection), nullptr), &std::free);
    return reply && reply->owner != XCB_NONE;
}

} // namespace Compositor
