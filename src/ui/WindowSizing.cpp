/*
 * Sizes a window within its screen's available area.
 */
#include "WindowSizing.h"

#include <QScreen>
#include <QWindow>

namespace WindowSizing {

QSize fitted(QSize preferred, const QRect& available)
{
    // A window without a screen arrives here with an empty rectangle.
    if (available.isEmpty())
        return preferred;
    // 1200x900 within 1440x800 gives 1200x800.
    return preferred.boundedTo(available.size());
}

void resizeWithinScreen(QWindow& window, QSize preferred)
{
    const QScreen* screen = window.screen();
    window.resize(fitted(preferred, screen ? screen->availableGeometry() : QRect()));
}

} // namespace WindowSizing
