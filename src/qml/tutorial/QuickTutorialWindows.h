#pragma once

#include "ui/tutorial/TutorialWindows.h"

#include <functional>

// The tutorial's window in Qt Quick, on a QML engine of its own: frameless, above the other
// windows, left alone by the window manager, taking the mouse and the keys.
//
// With a compositor it covers the whole screen, transparent around what it draws. Without one a
// transparent window would show garbage, so it is an opaque window the size of the card, where
// the card would be (centred, 100 points above the bottom edge): no dimming, spotlight or
// particles. Whether a compositor runs is read when a window is made. Main thread only.
class QuickTutorialWindows : public TutorialWindows {
public:
    // isCompositing: by default, whether the desktop's compositing manager runs, as the shared
    // CompositorWatch follows it.
    explicit QuickTutorialWindows(std::function<bool()> isCompositing = {});

    std::unique_ptr<TutorialWindow> makeWindow(const QRectF& screenFrame, TutorialViewModel& view) override;

private:
    std::function<bool()> m_isCompositing;
};
