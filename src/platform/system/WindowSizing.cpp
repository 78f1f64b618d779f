/*
 * Computes window sizes from a screen's available area and applies them. centreWithinScreen() cuts
 * the window's minimum first, because fitted() and the final geometry both depend on it.
 */
#include "WindowSizing.h"

#include <QScreen>
#include <QWindow>

#include <cmath>

namespace WindowSizing {

namespace {

QSize shareOf(const QRect& available, double share)
{
    return QSize(int(std::floor(available.width() * share)), int(std::floor(available.height() * share)));
}

} // namespace

QSize fitted(QSize preferred, const QRect& available, QSize minimum, double share)
{
    if (available.isEmpty())
        return preferred.expandedTo(minimum);
    const QSize limit = shareOf(available, share);
    // With 1000x800 available and a share of 0.5 the limit is 500x400: a preferred 600x300 is cut
    // to 500x300, and a minimum of 200x350 then raises it to 500x350.
    return preferred.boundedTo(limit).expandedTo(minimum.boundedTo(limit));
}

void centreWithinScreen(QWindow& window, QSize preferred, double share)
{
    const QScreen* screen = window.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!available.isEmpty())
        window.setMinimumSize(window.minimumSize().boundedTo(shareOf(available, share)));
    QRect frame(QPoint(0, 0), fitted(preferred, available, window.minimumSize(), share));
    if (!available.isEmpty())
        frame.moveCenter(available.center());
    window.setGeometry(frame);
}

} // namespace WindowSizing
