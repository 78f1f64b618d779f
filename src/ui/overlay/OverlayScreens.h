#pragma once

#include <QList>
#include <QObject>
#include <QRectF>

#include <functional>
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
    // Calls `changed` on the main thread, while `context` lives, from a later turn of the main
    // queue on after a screen came or went or its frame or visible frame changed (a panel took
    // or gave back room along an edge).
    virtual void observeChanges(QObject* context, std::function<void()> changed) const = 0;
};
