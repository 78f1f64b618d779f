#pragma once

#include "base/Result.h"

#include <QByteArray>

#include <vector>

// A recording (the bytes of a whole file, any container and codec the decoder reads) to raw
// PCM for the on-device pipeline: signed 16-bit native-endian, one channel, at the target rate.
// Decoding and conversion stream from memory; the user's audio is never copied to disk.
//
// Stateless; the functions may run on any thread at once.
namespace AudioPreprocessor {

// Takes the PCM of convertToPCM() a part at a time, in order, on the converting thread.
class PcmSink {
public:
    virtual ~PcmSink() = default;
    // Once, before the first part: about how many frames will come (a length the file declares,
    // at most what its bytes can plausibly hold), or -1 when the file declares none. Only a hint.
    virtual void expect(qint64 frames) { (void)frames; }
    virtual void write(const qint16* samples, qint64 count) = 0;
};

// At most trunc(source frames × target rate ÷ source rate) frames, the declared length when the
// file states one: the output is cut to that count as it is produced, so memory follows the
// decoded audio, never the header's claim. More than 2^32 − 1 frames in or out is
// bufferCreationFailed. Errors: the decoder's (unchanged) or AudioPreprocessorError values.
Result<QByteArray> convertToPCM(const QByteArray& audioData, double targetSampleRate);
// The same samples handed to `sink` as they are made, a few thousand at a time, so that neither
// the whole PCM nor the decoded audio is ever held; returns their number. On an error some
// samples may have been handed over already.
Result<qint64> convertToPCM(const QByteArray& audioData, double targetSampleRate, PcmSink& sink);

// Each 16-bit sample divided by 32767 (so −32768 gives about −1.0000305); an odd last byte is
// ignored.
std::vector<float> pcmDataToFloatArray(const QByteArray& pcm);
// The same for `count` samples into `out`.
void pcmToFloats(const qint16* pcm, qint64 count, float* out);

} // namespace AudioPreprocessor
