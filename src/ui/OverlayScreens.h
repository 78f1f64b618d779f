#pragma once

#include <QList>
#include <QRectF>

#include <optional>

// One screen as the overlay places itself on it, in the overlay's coordinates: points, origin at
// the bottom left, y growing upwards, y = 0 at the primary screen's bottom edge.
struct OverlayScreen {
    QRectF frame;
    QRectF visibleFrame; // the frame less the desktop's panels and docks

    bool operator==(const OverlayScreen& other) const = default;
};

// The screens of the desktop. Main thread only.
class OverlayScreens {
public:
    virtual ~OverlayScreens() = default;

    // Every screen, in the system's order.
    virtual QList<OverlayScreen> screens() const = 0;
    // The primary screen.
    virtual std::optional<OverlayScreen> mainScreen() const = 0;
    // The screen with the mouse pointer on it.
    virtual std::optional<OverlayScreen> screenUnderMouse() const = 0;
};
