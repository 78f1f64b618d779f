/*
 * Makes tutorial windows, asking for the compositor state afresh at each call, so two windows made
 * at different times may differ in look.
 */
#include "qml/tutorial/QuickTutorialWindows.h"

#include "platform/x11/CompositorWatch.h"
#include "qml/tutorial/QuickTutorialWindow.h"
#include "ui/overlay/OverlayCoordinates.h"

// An empty function is replaced by the shared watch, so makeWindow can call m_isCompositing
// without a check.
QuickTutorialWindows::QuickTutorialWindows(std::function<bool()> isCompositing)
    : m_isCompositing(isCompositing ? std::move(isCompositing) : [] { return CompositorWatch::shared().isRunning(); })
{
}

std::unique_ptr<TutorialWindow> QuickTutorialWindows::makeWindow(const QRectF& screenFrame, TutorialViewModel& view)
{
    const QRect screen = OverlayCoordinates::toQt(screenFrame, OverlayCoordinates::primaryBottom());
    return std::make_unique<QuickTutorialWindow>(screen, view, m_isCompositing());
}
