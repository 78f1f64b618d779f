#pragma once

#include "ui/overlay/OverlayPanel.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <memory>

class FloatingWindowView;
class OverlayQuickWindow;
class QQmlEngine;
class X11StackingWatch;

// The overlay panel as an OverlayQuickWindow showing FloatingWindowView.qml. Frames and opacity
// animate on the application's animation clock. frame() is the frame last applied, on whole
// pixels, so it is known at once, before the window system has moved the window. It is built with
// the look for a compositor that runs or not; whoever made it changes the look through window().
// Main thread only.
class QuickOverlayPanel : public QObject, public OverlayPanel {
    Q_OBJECT
public:
    QuickOverlayPanel(QQmlEngine* engine, const QRectF& frame, FloatingWindowView& view, bool compositing);
    ~QuickOverlayPanel() override;

    QRectF frame() const override { return m_frame; }
    std::optional<OverlayScreen> screen() const override;
    void setFrame(const QRectF& frame, const OverlayAnimation& animation = {},
                  std::function<void()> completion = {}) override;
    double alphaValue() const override;
    void setAlphaValue(double alpha, const OverlayAnimation& animation = {}) override;
    void raise() override;
    void orderOut() override;
    // Followed through the X server's stacking (X11StackingWatch); never called elsewhere.
    void setCoveredHandler(std::function<void()> covered) override;

    OverlayQuickWindow& window() const { return *m_window; }

private:
    void applyFrame(const QRectF& frame);
    void finishFrameAnimation();

    std::unique_ptr<OverlayQuickWindow> m_window;
    QRectF m_frame;
    QVariantAnimation m_frameAnimation;
    QVariantAnimation m_alphaAnimation;
    std::function<void()> m_frameCompletion;
    std::unique_ptr<X11StackingWatch> m_stackingWatch;
};
