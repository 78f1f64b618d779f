/*
 * Answers the microphone permission question by listing the audio sources: a failed listing and a
 * list without a real input both read as denied, and requestAccess() calls `answer` before it
 * returns.
 */
#include "SoundServerMicrophoneAccess.h"

#include "platform/audio/AudioDeviceBackend.h"

#include <algorithm>

MicrophoneAccess& MicrophoneAccess::system()
{
    static SoundServerMicrophoneAccess access;
    return access;
}

std::optional<int> SoundServerMicrophoneAccess::countInputSources()
{
    Error error;
    const auto sources = AudioDeviceBackend::createDefault()->sources(&error);
    if (!sources)
        return std::nullopt;
    // An empty list gives 0, kept apart from the nullopt of a failed listing.
    return int(std::count_if(sources->begin(), sources->end(), [](const AudioSourceInfo& source) {
        return source.transport != AudioTransport::Virtual;
    }));
}

int SoundServerMicrophoneAccess::authorizationStatus()
{
    const std::optional<int> inputs = countInputSources();
    return inputs && *inputs > 0 ? Authorized : Denied;
}

void SoundServerMicrophoneAccess::requestAccess(std::function<void(bool granted)> answer)
{
    answer(authorizationStatus() == Authorized);
}
