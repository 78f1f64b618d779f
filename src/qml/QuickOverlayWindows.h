#pragma once

#include "ui/OverlayWindows.h"

#include <functional>
#include <memory>

class QQmlEngine;

// The overlay's windows in Qt Quick, on one QML engine of their own. Whether a compositor runs is
// read when a window is made (and by the panel on every raise). Main thread only.
class QuickOverlayWindows : public OverlayWindows {
public:
    // isCompositing: by default, whether the desktop's compositing manager runs, as the shared
    // CompositorWatch follows it.
    explicit QuickOverlayWindows(std::function<bool()> isCompositing = {});
    ~QuickOverlayWindows() override;

    std::unique_ptr<OverlayPanel> makePanel(const QRectF& frame, FloatingWindowView& view) override;
    std::unique_ptr<ToastWindow> makeToast(const QString& message) override;

private:
    std::function<bool()> m_isCompositing;
    std::unique_ptr<QQmlEngine> m_engine;
};
