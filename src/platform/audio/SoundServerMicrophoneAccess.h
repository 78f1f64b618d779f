#pragma once

#include "platform/audio/MicrophoneAccess.h"

#include <optional>

// MicrophoneAccess through the audio device backend: authorised when the sound server answers
// and lists at least one real input (monitors of outputs do not count). Each call asks afresh
// within the backend's time-outs; any thread.
class SoundServerMicrophoneAccess : public MicrophoneAccess {
public:
    int authorizationStatus() override;
    // No prompt exists here: answers with a fresh check, on the calling thread.
    void requestAccess(std::function<void(bool granted)> answer) override;

    // Inputs that are not monitors; nothing when the server did not answer.
    static std::optional<int> countInputSources();
};
