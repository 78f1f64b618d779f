#pragma once

#include <QDateTime>

#include <functional>

class MicrophoneAccess;

// The microphone and accessibility permissions, each answer recorded in the settings store.
// The microphone answer is a cache trusted for 300 seconds. Type-level only; any thread.
class PermissionManager {
public:
    PermissionManager() = delete;

    // Asks the user only while the status is undetermined. A settled status answers on the
    // calling thread before the call returns; an answered prompt answers later on the main thread.
    static void requestMicrophonePermission(std::function<void(bool granted)> completion);
    // The cached answer when younger than 300 seconds, else the system's (never prompting).
    static bool checkMicrophonePermission();
    // Never prompts; the result is recorded under "PermissionManager.accessibilityPermission".
    static bool checkAccessibilityPermission();
    // The system's microphone status (MicrophoneAccess::Status) as it is now: no cache, no
    // prompt, nothing recorded. Takes up to the probe's time-out.
    static int microphoneAuthorizationStatus();

    struct Backends {
        MicrophoneAccess* microphone = nullptr;
        std::function<bool()> accessibilityTrusted;
        std::function<QDateTime()> now;
    };
    // Replaces the system's answers and clock; tests only. Returns the previous ones.
    static Backends replaceBackendsForTesting(Backends backends);
};
