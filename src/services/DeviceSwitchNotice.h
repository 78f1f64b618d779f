#pragma once

#include "services/DeviceSelectionResult.h"

#include <QString>

class ToastPresenter;

// Tells the user why another microphone than the chosen one is in use. When the selection
// switched and carries a message: logs logTag + " 设备已自动切换: " + the message and shows the
// message for 3 seconds on the presenter (on the main queue, after this returns); nothing
// without a presenter. Main thread.
void announceDeviceSwitch(const DeviceSelectionResult& selection, const QString& logTag, ToastPresenter* presenter);
