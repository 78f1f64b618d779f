#pragma once

#include "ui/tutorial/TutorialWindows.h"

#include <QQuickView>
#include <QRect>

#include <memory>

class TutorialViewModel;

// One tutorial window over `screen` (Qt's coordinates) showing TutorialMVPView.qml; see
// QuickTutorialWindows for its two looks. Main thread only.
class QuickTutorialWindow : public TutorialWindow {
public:
    static constexpr Qt::WindowFlags Flags =
        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
    // The card window's colour: the card's black at 0.7 over a dark desktop.
    static QColor opaqueBackground();
    // The card window keeps its bottom this far above the screen's bottom edge.
    static constexpr int CardBottomMargin = 100;

    QuickTutorialWindow(const QRect& screen, TutorialViewModel& view, bool compositing);
    ~QuickTutorialWindow() override;

    void showInFront() override;
    void orderOut() override;

    QQuickView& view() { return *m_view; }
    bool isCompositing() const { return m_compositing; }

private:
    void placeCard();

    const QRect m_screen;
    const bool m_compositing;
    std::unique_ptr<QQuickView> m_view;
};
