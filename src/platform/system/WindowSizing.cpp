#include "WindowSizing.h"

#include <QScreen>
#include <QWindow>

namespace WindowSizing {

QSize fitted(QSize preferred, const QRect& available)
{
    if (available.isEmpty())
        return preferred;
    return preferred.boundedTo(available.size());
}

void centreWithinScreen(QWindow& window, QSize preferred)
{
    const QScreen* screen = window.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QRect frame(QPoint(0, 0), fitted(preferred, available));
    if (!available.isEmpty())
        frame.moveCenter(available.center());
    window.setGeometry(frame);
}

} // namespace WindowSizing
