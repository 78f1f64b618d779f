#pragma once

#include "app/AnchorPoint.h"
#include "ui/overlay/OverlayScreens.h"
#include "ui/overlay/WindowSize.h"

#include <QRectF>

#include <optional>

class OverlayPanel;

// Where the overlay's panel goes on the desktop's screens: the stored anchor (OverlayPosition),
// the screen chosen for the panel and the frames there.
// Coordinates are the overlay's (OverlayScreens.h). Main thread only.
class PanelPlacement {
public:
    // The screens are not owned and outlive the placement.
    explicit PanelPlacement(const OverlayScreens* screens);

    // The panel the frames are for, not owned; none before it is built.
    void setPanel(const OverlayPanel* panel) { m_panel = panel; }

    // The panel's own screen, the one holding the centre of `around` (else of the panel), the
    // mouse's, the main one; none without any.
    std::optional<OverlayScreen> chosenScreen(std::optional<QRectF> around) const;
    // The chosen screen's visible frame; the zero rectangle without any.
    QRectF visibleFrame(std::optional<QRectF> around = std::nullopt) const;
    // The frame of that size at the anchor; without one, at the stored anchor, else the current.
    QRectF frame(const WindowSize& size, std::optional<AnchorPoint> anchor = std::nullopt) const;
    // The anchor nearest to the panel; bottom centre without a panel or a screen.
    AnchorPoint currentAnchorPoint() const;
    // The pill's first frame, before there is a panel: at the stored anchor (else bottom centre)
    // of the mouse's screen, else the main one.
    QRectF initialFrame() const;

private:
    const OverlayScreens* m_screens;
    const OverlayPanel* m_panel = nullptr;
};
