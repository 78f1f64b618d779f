#pragma once

#include "ui/overlay/OverlayAnimation.h"
#include "ui/overlay/OverlayScreens.h"

#include <QRectF>

#include <functional>
#include <optional>

// The window that carries the overlay: on every desktop, never focused, and transparent to the
// mouse. It goes in front of the other windows when it is raised and stays there only until
// another window comes in front of it, which the covered handler tells. Frames are in the
// overlay's coordinates (OverlayScreens.h). Main thread only.
class OverlayPanel {
public:
    virtual ~OverlayPanel() = default;

    virtual QRectF frame() const = 0;
    // The screen the panel is on.
    virtual std::optional<OverlayScreen> screen() const = 0;
    // Moves the panel at once, or along the animation; the completion runs when the move has
    // ended (at once without an animation, or when a later move replaces this one).
    virtual void setFrame(const QRectF& frame, const OverlayAnimation& animation = {},
                          std::function<void()> completion = {}) = 0;
    // The opacity of the whole window, 0 to 1.
    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha, const OverlayAnimation& animation = {}) = 0;
    // Shows the panel in front of every other window and redraws it.
    virtual void raise() = 0;
    // Hides the panel; the next raise shows it again.
    virtual void orderOut() = 0;
    // Calls `covered` whenever another window has come in front of the shown panel (shown, moved
    // or stacked over it, or the panel stacked under it by another program), where the window
    // system tells; replaces the handler given before. Nothing is asked of the desktop while it
    // stays as it is.
    virtual void setCoveredHandler(std::function<void()> covered) = 0;
};
