#pragma once

#include "base/Error.h"
#include "platform/audio/AudioFormat.h"

#include <QByteArray>

#include <memory>

// Converts interleaved PCM between rates, channel counts and sample formats (FFmpeg's
// swresample). Channels are mapped by their default layouts, never louder than the source:
// stereo to mono is the mean of L and R. Float32 to Int16 scales by 32768 and clips.
//
// The converter keeps a few frames of filter history: feed every chunk through convert() in
// order, then call flush() once to get the tail. Without flush() the last frames are lost.
//
//     Error error;
//     auto resampler = Resampler::create({44100, 2, SampleFormat::Float32},
//                                        {16000, 1, SampleFormat::Int16}, &error);
//     QByteArray out;
//     bool ok = resampler->convert(chunk.data(), frames, out, &error)
//               && resampler->flush(out, &error);
//
// Failures fill *error (domain "Resampler"). One resampler is used by one thread at a time.
class Resampler {
public:
    static constexpr const char* ErrorDomain = "Resampler";
    enum class ErrorCode { None = 0, InvalidFormat, SetupFailed, ConversionFailed };

    // Null on failure.
    static std::unique_ptr<Resampler> create(const AudioFormat& input, const AudioFormat& output, Error* error);
    // One-shot: converts a whole buffer and flushes; false on failure.
    static bool convertAll(const AudioFormat& input, const AudioFormat& output, const void* frames,
                           qint64 frameCount, QByteArray& out, Error* error);

    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    AudioFormat inputFormat() const;
    AudioFormat outputFormat() const;

    // `frames` holds frameCount interleaved frames in the input format. Appends the output frames
    // that are ready to `out`, as bytes in the output format. False on failure.
    bool convert(const void* frames, qint64 frameCount, QByteArray& out, Error* error);
    // Appends the frames still held back; the resampler can then start a new stream.
    bool flush(QByteArray& out, Error* error);

private:
    struct Impl;
    explicit Resampler(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};
