#pragma once

#include <QRectF>

#include <memory>

class TutorialViewModel;

// The window the tutorial shows in: over the whole main screen, above the other windows, taking
// the mouse and the keys. Main thread only.
class TutorialWindow {
public:
    virtual ~TutorialWindow() = default;

    // Shows the window in front, with the keyboard focus.
    virtual void showInFront() = 0;
    virtual void orderOut() = 0;
};

// Makes the tutorial's windows. Main thread only.
class TutorialWindows {
public:
    virtual ~TutorialWindows() = default;

    // A window over that screen (the overlay's coordinates) showing the view, which outlives it;
    // not shown yet.
    virtual std::unique_ptr<TutorialWindow> makeWindow(const QRectF& screenFrame, TutorialViewModel& view) = 0;
};
