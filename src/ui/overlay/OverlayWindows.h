#pragma once

#include <QRectF>
#include <QString>

#include <memory>

class FloatingWindowView;
class OverlayPanel;
class ToastWindow;

// Makes the overlay's windows: the one panel and a window for each toast. Main thread only.
class OverlayWindows {
public:
    virtual ~OverlayWindows() = default;

    // The panel at that frame (not shown yet) showing the view, which outlives the panel.
    virtual std::unique_ptr<OverlayPanel> makePanel(const QRectF& frame, FloatingWindowView& view) = 0;
    // A toast window for the message, not shown yet.
    virtual std::unique_ptr<ToastWindow> makeToast(const QString& message) = 0;
};
