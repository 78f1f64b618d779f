#pragma once

#include "services/AudioInputDevice.h"

#include <optional>

// The outcome of choosing the device to use.
struct DeviceSelectionResult {
    std::optional<AudioInputDevice> device; // none: no usable device
    bool switched = false;                  // restored to a remembered device or moved to a fallback
    std::optional<QString> message;         // a text for the user about the change
};
