#pragma once

#include "audio/AudioRecorder.h"

#include <QString>

#include <optional>

namespace RecordingFailureMessage {

// What the user is told of a recording that gave no file, by the recorder's reason: the
// microphone, a voice too low, speech too short, or (any other, or none) "这次没听清，我们再来一次".
QString text(std::optional<AudioRecorder::RecordingFailureReason> reason);

} // namespace RecordingFailureMessage
