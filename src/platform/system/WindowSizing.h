#pragma once

#include <QRect>
#include <QSize>

class QWindow;

// Sizes for the windows the application opens: never larger than the part of the screen that
// windows may use (the screen without its panels and docks). Main thread.
namespace WindowSizing {

// The preferred size, cut to the available area; unchanged when that area is unknown (empty).
QSize fitted(QSize preferred, const QRect& available);

// Gives the window its preferred size, cut to its screen's available area, centred in that area.
void centreWithinScreen(QWindow& window, QSize preferred);

} // namespace WindowSizing
