#pragma once

// Whether this process can read and drive other applications: the accessibility bus is enabled
// (org.a11y.Status IsEnabled on the session bus) and the X server offers XTEST for synthetic
// keys. Never prompts; returns within about a second; any thread.
namespace AccessibilityTrust {

bool isProcessTrusted();

bool isAccessibilityBusEnabled();
bool hasSyntheticInput();

} // namespace AccessibilityTrust
