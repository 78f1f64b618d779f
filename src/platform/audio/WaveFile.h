#pragma once

#include "platform/audio/AudioDecoder.h"

#include <QByteArray>

#include <optional>

// PCM audio in a RIFF/WAVE file (16-bit integer or 32-bit float samples, little-endian) read
// straight into Float32, without FFmpeg: a bundled sound effect is played without loading the
// decoders. Any thread.
namespace WaveFile {

// Nothing when the bytes are no such file: another container or coding, a format AudioFormat
// refuses, chunks that do not fit the bytes, or no whole frame. A data chunk that ends early
// keeps its whole frames.
std::optional<DecodedAudio> read(const QByteArray& bytes);

} // namespace WaveFile
