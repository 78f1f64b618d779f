#pragma once

#include <functional>

// Whether the application may record: the stand-in for the platform's microphone authorisation.
// On this desktop there is no prompt: recording is possible when the sound server answers and
// offers at least one input source (monitors of outputs do not count).
class MicrophoneAccess {
public:
    // The platform's status values; a backend may report others, which callers treat as refused.
    enum Status : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

    virtual ~MicrophoneAccess() = default;

    // Returns within the probe's time-out; any thread.
    virtual int authorizationStatus() = 0;
    // Asks the user where the platform can; answer runs once, on a thread of the backend's choosing.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;

    // The sound-server probe (libpulse), shared.
    static MicrophoneAccess& system();
};
