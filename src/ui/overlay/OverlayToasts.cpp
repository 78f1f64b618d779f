/*
 * Shows one current toast at a time and takes it away when its delay is over. show() dismisses the
 * previous toast first, and dismiss() moves it to m_leaving, which owns it until its hide callback
 * closes it. Several toasts can therefore be leaving while a new one is shown.
 */
#include "OverlayToasts.h"

#include "ui/overlay/OverlayDuration.h"
#include "ui/overlay/OverlayPlacement.h"
#include "ui/overlay/OverlayWindows.h"
#include "ui/overlay/PanelPlacement.h"
#include "ui/overlay/ToastWindow.h"
#include "util/Logger.h"

#include <QPointer>

OverlayToasts::OverlayToasts(OverlayWindows* windows, const PanelPlacement& placement, MainScheduler scheduleOnMain)
    : m_windows(windows)
    , m_placement(placement)
    , m_scheduleOnMain(std::move(scheduleOnMain))
{
}

OverlayToasts::~OverlayToasts()
{
    if (m_dismissTimer)
        m_dismissTimer->cancel();
    if (m_current)
        m_current->close();
    // Toasts still on their way out are closed without waiting for their hide callbacks.
    for (const std::unique_ptr<ToastWindow>& toast : m_leaving)
        toast->close();
}

void OverlayToasts::show(const QString& message, double durationSeconds)
{
    dismiss();
    const AnchorPoint anchor = m_placement.currentAnchorPoint();
    std::unique_ptr<ToastWindow> toast = m_windows ? m_windows->makeToast(message) : nullptr;
    const std::optional<QPointF> at = toast ? origin(anchor, toast->size()) : std::nullopt;
    // Reached without a window source, a toast or a visible frame; the previous toast has been
    // dismissed all the same.
    if (!at) {
        VLOG_INFO(QStringLiteral("无法计算 Toast 位置"));
        return;
    }
    m_current = std::move(toast);
    m_currentMessage = message;
    m_current->show(*at);
    // The timer's callback may come after this object is gone, and the QPointer is null by then.
    QPointer<OverlayToasts> self(this);
    m_dismissTimer = m_scheduleOnMain(OverlayDuration::delay(durationSeconds), [self] {
        if (self)
            self->dismiss();
    });
    VLOG_INFO(QStringLiteral("显示 Toast 提示: ") + message);
}

void OverlayToasts::dismiss()
{
    if (m_dismissTimer)
        m_dismissTimer->cancel();
    m_dismissTimer.reset();
    if (!m_current)
        return;
    ToastWindow* leaving = m_current.get();
    // Moved before hide() is called, so the callback finds the toast in the list even if it runs
    // at once.
    m_leaving.push_back(std::move(m_current));
    QPointer<OverlayToasts> self(this);
    leaving->hide([self, leaving] {
        if (!self)
            return;
        auto& toasts = self->m_leaving;
        for (auto it = toasts.begin(); it != toasts.end(); ++it) {
            if (it->get() == leaving) {
                // Keeps the toast alive through close() after its list entry is gone. The erase
                // invalidates the iterator, hence the return.
                std::unique_ptr<ToastWindow> closing = std::move(*it);
                toasts.erase(it);
                closing->close();
                return;
            }
        }
    });
}

void OverlayToasts::dismiss(const QString& message)
{
    // A toast that has since replaced the one with this message stays up.
    if (m_current && m_currentMessage == message)
        dismiss();
}

std::optional<QPointF> OverlayToasts::origin(AnchorPoint anchor, const QSizeF& toastSize) const
{
    const QRectF visible = m_placement.visibleFrame();
    if (visible.isNull())
        return std::nullopt;
    return OverlayPlacement::toastOrigin(anchor, toastSize, visible);
}
