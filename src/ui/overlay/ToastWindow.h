#pragma once

#include <QPointF>
#include <QSizeF>

#include <functional>

// One toast's own window: a dark bubble with a one-line message, configured like the overlay
// panel (never focused, transparent to the mouse). Positions are in the overlay's coordinates.
// Main thread only.
class ToastWindow {
public:
    virtual ~ToastWindow() = default;

    // The bubble's size: the message's natural size plus 12 points left and right and 8 points
    // above and below.
    virtual QSizeF size() const = 0;
    // Puts the window at that origin in front of every other window and fades the bubble in.
    virtual void show(const QPointF& origin) = 0;
    // Fades the bubble out; then, on a later turn of the main queue, the completion runs (it may
    // close and destroy the window).
    virtual void hide(std::function<void()> completion) = 0;
    // Removes the window from the screen for good.
    virtual void close() = 0;
};
