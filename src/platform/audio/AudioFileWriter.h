#pragma once

#include "base/Error.h"
#include "platform/audio/AudioCapture.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// Keys of an audio-settings map and the types of their values. A file is described by such a map,
// in the shape the recorder builds and its callers may pass on.
namespace AudioSettingsKey {
inline constexpr const char* FormatID = "formatID";                     // uint: AudioFormatID
inline constexpr const char* SampleRate = "sampleRate";                 // double, Hz
inline constexpr const char* NumberOfChannels = "numberOfChannels";     // uint
inline constexpr const char* EncoderAudioQuality = "encoderAudioQuality"; // int, 0…127; the encoder's own scale
inline constexpr const char* EncoderBitRate = "encoderBitRate";         // int, bits per second
inline constexpr const char* LinearPCMBitDepth = "linearPCMBitDepth";   // int
inline constexpr const char* LinearPCMIsFloat = "linearPCMIsFloat";     // bool
inline constexpr const char* LinearPCMIsBigEndian = "linearPCMIsBigEndian"; // bool
inline constexpr const char* LinearPCMIsNonInterleaved = "linearPCMIsNonInterleaved"; // bool
} // namespace AudioSettingsKey

// Four-character codes of the file formats.
enum class AudioFormatID : quint32 {
    Invalid = 0,
    MPEG4AAC = 0x61616320,      // 'aac ': AAC in an .m4a
    AppleLossless = 0x616c6163, // 'alac': ALAC in an .m4a
    LinearPCM = 0x6c70636d,     // 'lpcm': 16-bit little-endian PCM in a .wav
};

// A file being written from captured buffers. Not thread-safe: one thread writes at a time (the
// recorder writes on the capture thread and closes after the capture stopped).
//
// What is on disk plays at any moment, also when the writer never closes the file (the process
// killed, the machine off): an .m4a is written in fragments of about a second, each on disk as
// soon as it is cut, so a file cut off keeps all but its last second or so; a .wav plays up to
// its last whole frame.
class AudioFileWriter {
public:
    virtual ~AudioFileWriter() = default;

    // Appends float frames; their rate and channel count must be the file's.
    virtual std::optional<Error> write(const AudioBuffer& buffer) = 0;
    // Writes what is pending and finishes the file so that it plays; later calls do nothing.
    // On an error the file stays when it holds audio (it plays as a file cut off does: all but
    // the unfinished end, which is cut away) and is removed when no whole part of the audio made
    // it past its header.
    virtual std::optional<Error> close() = 0;
    // "AAC, 16000 Hz, 1 ch, 24000 bps" and the like.
    virtual QString fileFormatDescription() const = 0;

    // Creates the file at path in the format the settings name (rate and channels of the input),
    // mode 0600 whatever the umask: a recording holds what the user said. Fails when anything
    // exists at path already, and leaves it as it was; on any other error nothing is left at path.
    static std::unique_ptr<AudioFileWriter> open(const QString& path, const QVariantMap& settings, Error* error);
};
