#pragma once

#include "ui/overlay/OverlayScreens.h"

class QScreen;

// The application's screens (QGuiApplication): the primary one is the main screen, the available
// geometry the visible frame (the window manager's work area, _NET_WORKAREA), and the mouse's
// screen the one at the cursor.
class QtOverlayScreens : public OverlayScreens {
public:
    QList<OverlayScreen> screens() const override;
    std::optional<OverlayScreen> mainScreen() const override;
    std::optional<OverlayScreen> screenUnderMouse() const override;
    void observeChanges(QObject* context, std::function<void()> changed) const override;

    // A screen of the application in the overlay's coordinates; none for none.
    static std::optional<OverlayScreen> overlayScreen(const QScreen* screen);
};
