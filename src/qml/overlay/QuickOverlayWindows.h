#pragma once

#include "ui/overlay/OverlayWindows.h"

#include <functional>
#include <memory>

class CompositorWatch;
class QQmlEngine;

// The overlay's windows in Qt Quick, on one QML engine of their own. Main thread only.
class QuickOverlayWindows : public OverlayWindows {
public:
    // isCompositing: a look of the caller's own, read when each window is made. None: the desktop's,
    // as the shared CompositorWatch follows it, read when a window is made; the panel then takes
    // the other look whenever a compositor starts or stops (a toast is gone too soon to need it).
    explicit QuickOverlayWindows(std::function<bool()> isCompositing = {});
    ~QuickOverlayWindows() override;

    std::unique_ptr<OverlayPanel> makePanel(const QRectF& frame, FloatingWindowView& view) override;
    std::unique_ptr<ToastWindow> makeToast(const QString& message) override;

private:
    CompositorWatch* m_compositor = nullptr; // not owned; none with a look of the caller's
    std::function<bool()> m_isCompositing;
    std::unique_ptr<QQmlEngine> m_engine;
};
