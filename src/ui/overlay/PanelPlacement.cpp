/*
 * Works out panel rectangles in steps: pick a screen, settle on an anchor, then let
 * OverlayPlacement turn both and a size into an origin. Nothing is cached, so each call asks the
 * screens and the panel afresh. The screens pointer is used unchecked and must not be null, while
 * a null panel is handled.
 */
#include "PanelPlacement.h"

#include "app/OverlayPosition.h"
#include "ui/overlay/OverlayPanel.h"
#include "ui/overlay/OverlayPlacement.h"
#include "ui/overlay/WindowStyle.h"

PanelPlacement::PanelPlacement(const OverlayScreens* screens)
    : m_screens(screens)
{
}

std::optional<OverlayScreen> PanelPlacement::chosenScreen(std::optional<QRectF> around) const
{
    if (m_panel) {
        if (std::optional<OverlayScreen> own = m_panel->screen())
            return own;
    }
    // A panel gets this far only when it reports no screen of its own; its frame then stands in,
    // unless the caller gave a rectangle.
    if (!around && m_panel)
        around = m_panel->frame();
    if (around) {
        if (auto holding = OverlayPlacement::screenContaining(m_screens->screens(), around->center()))
            return holding;
    }
    if (std::optional<OverlayScreen> mouse = m_screens->screenUnderMouse())
        return mouse;
    return m_screens->mainScreen();
}

QRectF PanelPlacement::visibleFrame(std::optional<QRectF> around) const
{
    const std::optional<OverlayScreen> screen = chosenScreen(around);
    return screen ? screen->visibleFrame : QRectF();
}

QRectF PanelPlacement::frame(const WindowSize& size, std::optional<AnchorPoint> anchor) const
{
    const QRectF visible = visibleFrame();
    // The argument of value_or is evaluated even when an anchor is stored, so currentAnchorPoint()
    // must stay free of side effects.
    const AnchorPoint chosen = anchor ? *anchor : OverlayPosition::stored().value_or(currentAnchorPoint());
    const QSizeF points = WindowStyle::forSize(size).size;
    return {OverlayPlacement::origin(chosen, points, visible), points};
}

AnchorPoint PanelPlacement::currentAnchorPoint() const
{
    if (!m_panel)
        return AnchorPoint::BottomCenter;
    const std::optional<OverlayScreen> screen = chosenScreen(std::nullopt);
    if (!screen)
        return AnchorPoint::BottomCenter;
    return OverlayPlacement::nearestAnchor(m_panel->frame(), screen->visibleFrame);
}

QRectF PanelPlacement::initialFrame() const
{
    // Does not go through chosenScreen, so a panel that is already set has no influence here.
    std::optional<OverlayScreen> screen = m_screens->screenUnderMouse();
    if (!screen)
        screen = m_screens->mainScreen();
    const QRectF visible = screen ? screen->visibleFrame : QRectF();
    const AnchorPoint anchor = OverlayPosition::stored().value_or(AnchorPoint::BottomCenter);
    const QSizeF size = WindowStyle::small().size;
    return {OverlayPlacement::origin(anchor, size, visible), size};
}
