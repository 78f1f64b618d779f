/*
 * Asks the X server whether some client owns the default screen's compositing selection,
 * _NET_WM_CM_S0 for screen 0.
 */
#include "Compositor.h"

#include "platform/X11Connection.h"

#include <QByteArray>

namespace Compositor {

bool isRunning()
{
    const X11Connection x;
    return x.ok() && x.hasSelectionOwner(("_NET_WM_CM_S" + QByteArray::number(x.screenNumber())).constData());
}

} // namespace Compositor
