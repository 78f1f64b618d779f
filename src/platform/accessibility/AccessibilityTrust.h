#pragma once

// Whether this process can read and drive other applications: the accessibility bus is enabled
// (org.a11y.Status IsEnabled on the session bus) and the X server offers XTEST for synthetic
// keys. Never prompts; returns within about a second; any thread.
namespace AccessibilityTrust {

bool isProcessTrusted();

bool isAccessibilityBusEnabled();
// Whether the session has an accessibility bus at all: org.a11y.Bus names its address (starting
// its launcher where the session can). Without one, text reaches other applications only by pasting.
bool hasAccessibilityBus();
bool hasSyntheticInput();

// Turns the desktop's accessibility support on: sets IsEnabled on the session bus's
// org.a11y.Bus, the switch its bus launcher keeps for the whole session. Returns whether the bus
// took the call; the property may still read false where the launcher cannot keep it.
bool enableAccessibilityBus();

} // namespace AccessibilityTrust
