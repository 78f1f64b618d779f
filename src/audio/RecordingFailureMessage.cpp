/*
 * Turns a failure reason into one fixed sentence for the user through a single switch, without
 * keeping state.
 */
#include "RecordingFailureMessage.h"

namespace RecordingFailureMessage {

QString text(std::optional<AudioRecorder::RecordingFailureReason> reason)
{
    using Reason = AudioRecorder::RecordingFailureReason;
    // No default label, so a compiler that checks enum switches can flag an unhandled reason.
    switch (reason.value_or(Reason::Generic)) {
    case Reason::VoiceTooSmall:
        return QStringLiteral("你的声音有点小，靠近一点再试试");
    case Reason::SpeechTooShort:
        return QStringLiteral("你刚才说得有点短，再多说一点试试");
    case Reason::MicrophoneUnavailable:
        return QStringLiteral("现在没法用麦克风，你检查一下再试试");
    case Reason::Generic:
        break;
    }
    return QStringLiteral("这次没听清，我们再来一次");
}

} // namespace RecordingFailureMessage
