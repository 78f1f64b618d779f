#pragma once

#include "app/AnchorPoint.h"
#include "base/Dispatch.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class OverlayWindows;
class PanelPlacement;
class ToastWindow;

// The overlay's toasts: one at a time beside the large box at the panel's anchor; a new one
// replaces the current one, which fades out. Closes every window it still has when destroyed.
// Delayed work holds it weakly. Main thread only.
class OverlayToasts : public QObject {
public:
    // The windows (none: no toasts) and the placement are not owned and outlive the toasts.
    OverlayToasts(OverlayWindows* windows, const PanelPlacement& placement, MainScheduler scheduleOnMain);
    ~OverlayToasts() override;

    // Shows the message for that long (OverlayDuration), replacing the current toast.
    void show(const QString& message, double durationSeconds);
    void dismiss();
    // Dismisses the current toast when it shows that message.
    void dismiss(const QString& message);
    // The origin of a toast of that size beside the large box at the anchor; none without a screen.
    std::optional<QPointF> origin(AnchorPoint anchor, const QSizeF& toastSize) const;

private:
    OverlayWindows* m_windows;
    const PanelPlacement& m_placement;
    MainScheduler m_scheduleOnMain;
    std::unique_ptr<ToastWindow> m_current;
    QString m_currentMessage;
    std::vector<std::unique_ptr<ToastWindow>> m_leaving; // fading out
    WorkItemPtr m_dismissTimer;
};
