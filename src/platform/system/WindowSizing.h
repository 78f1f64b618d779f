#pragma once

#include <QRect>
#include <QSize>

class QWindow;

// Sizes for the windows the application opens: never larger than a share of the part of the
// screen that windows may use (the screen without its panels and docks), and never smaller than
// the window's minimum, unless that minimum itself would not fit; then the minimum gives way.
// Main thread.
namespace WindowSizing {

// The preferred size cut to `share` of the available area, at least the minimum (itself cut to
// that share); unchanged but for the minimum when the area is unknown (empty).
QSize fitted(QSize preferred, const QRect& available, QSize minimum = {}, double share = 1.0);

// Gives the window its preferred size, fitted as above to its screen's available area and its
// minimum size, centred in that area; the window's minimum size is cut the same way, so the
// window manager never has to make it larger than the screen.
void centreWithinScreen(QWindow& window, QSize preferred, double share = 1.0);

} // namespace WindowSizing
