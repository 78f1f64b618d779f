/*
 * Converts Qt's screens into overlay screens with a full and a visible frame. The lookups share
 * one helper, in which a null screen becomes an empty result.
 */
#include "QtOverlayScreens.h"

#include "ui/OverlayCoordinates.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

std::optional<OverlayScreen> QtOverlayScreens::overlayScreen(const QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    // Both frames are converted against the same bottom edge, so they stay comparable.
    const int bottom = OverlayCoordinates::primaryBottom();
    return OverlayScreen{
        .frame = OverlayCoordinates::fromQt(screen->geometry(), bottom),
        .visibleFrame = OverlayCoordinates::fromQt(screen->availableGeometry(), bottom),
    };
}

QList<OverlayScreen> QtOverlayScreens::screens() const
{
    QList<OverlayScreen> result;
    const QList<QScreen*> all = QGuiApplication::screens();
    // The dereference relies on Qt's list holding no null screens, the helper's one empty case.
    for (const QScreen* screen : all)
        result.append(*overlayScreen(screen));
    return result;
}

std::optional<OverlayScreen> QtOverlayScreens::mainScreen() const
{
    return overlayScreen(QGuiApplication::primaryScreen());
}

std::optional<OverlayScreen> QtOverlayScreens::screenUnderMouse() const
{
    // Empty when the cursor lies on no screen.
    return overlayScreen(QGuiApplication::screenAt(QCursor::pos()));
}
