#pragma once

#include "base/Result.h"

#include <QByteArray>

#include <vector>

// A recording (the bytes of a whole file, any container and codec the decoder reads) to raw
// PCM for the on-device pipeline: signed 16-bit native-endian, one channel, at the target rate.
// Decoding and conversion stream from memory; the user's audio is never copied to disk.
//
// Stateless; both functions may run on any thread at once.
namespace AudioPreprocessor {

// At most trunc(source frames × target rate ÷ source rate) frames, the declared length when the
// file states one: the output is cut to that count as it is produced, so memory follows the
// decoded audio, never the header's claim. More than 2^32 − 1 frames in or out is
// bufferCreationFailed. Errors: the decoder's (unchanged) or AudioPreprocessorError values.
Result<QByteArray> convertToPCM(const QByteArray& audioData, double targetSampleRate);

// Each 16-bit sample divided by 32767 (so −32768 gives about −1.0000305); an odd last byte is
// ignored.
std::vector<float> pcmDataToFloatArray(const QByteArray& pcm);

} // namespace AudioPreprocessor
