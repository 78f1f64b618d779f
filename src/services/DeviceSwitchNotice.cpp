/*
 * Turns the outcome of a device selection into a log line and a toast.
 */
#include "DeviceSwitchNotice.h"

#include "base/Dispatch.h"
#include "services/ToastPresenter.h"
#include "util/Logger.h"

namespace {

constexpr double ToastDurationSeconds = 3.0;

} // namespace

void announceDeviceSwitch(const DeviceSelectionResult& selection, const QString& logTag, ToastPresenter* presenter)
{
    if (!selection.switched || !selection.message)
        return;
    const QString message = *selection.message;
    VLOG_INFO(logTag + QStringLiteral(" 设备已自动切换: ") + message);
    // The block keeps its own copy of the message but only a pointer to the presenter, which has
    // to live until the block has run.
    if (presenter)
        Dispatch::mainAsync([presenter, message] { presenter->showToast(message, ToastDurationSeconds); });
}
