/*
 * Ties a window's destroyed signal to a redraw of the other exposed Qt Quick windows.
 */
#include "WindowTextures.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace WindowTextures {

void releaseWhenDestroyed(QQuickWindow& window)
{
    QObject::connect(&window, &QObject::destroyed, [gone = static_cast<QObject*>(&window)] {
        for (QWindow* shown : QGuiApplication::topLevelWindows()) {
            if (shown == gone) // no longer what it was: never cast
                continue;
            auto* quick = qobject_cast<QQuickWindow*>(shown);
            // A window that is not exposed is passed over, as it would draw no frame now.
            if (quick && quick->isExposed())
                quick->update();
        }
    });
}

} // namespace WindowTextures
