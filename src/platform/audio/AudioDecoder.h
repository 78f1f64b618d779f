#pragma once

#include "base/Error.h"
#include "platform/audio/AudioFormat.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The whole audio of one file, decoded: interleaved Float32 frames at the file's own rate and
// channel count.
struct DecodedAudio {
    AudioFormat format;
    std::vector<float> samples; // frameCount() × format.channelCount values

    qint64 frameCount() const
    {
        return format.channelCount > 0 ? qint64(samples.size()) / format.channelCount : 0;
    }
};

// Decodes the first audio stream of a file (any container and codec FFmpeg reads: .m4a with AAC
// or ALAC, .wav, …) to interleaved Float32 at the source rate and channel count. The output is cut
// to the stream's duration, so an encoder's trailing padding does not come back as audio, and
// starts at time zero: frames stamped before it (an AAC encoder's priming, which FFmpeg leaves in a
// fragmented .m4a) are not returned either.
// (An .m4a states that duration in its movie timescale; FFmpeg's muxer writes milliseconds
// unless its "movie_timescale" option is set to the sample rate.)
//
//     Error error;
//     auto decoder = AudioDecoder::open(bytes, &error);  // or openFile(path, &error)
//     std::vector<float> chunk;
//     qint64 frames;
//     while (decoder && (frames = decoder->read(chunk, &error)) > 0)
//         … chunk holds frames × channelCount samples …
//     // frames < 0: failed, error says why
//
// Or in one call: AudioDecoder::decodeAll(bytes, &error) / decodeFileAll(path, &error).
// Failures fill *error (domain "AudioDecoder"; the description is fit for the user, the FFmpeg
// detail included). A rate outside AudioFormat's range is refused at open. One decoder is used by
// one thread at a time.
class AudioDecoder {
public:
    static constexpr const char* ErrorDomain = "AudioDecoder";
    enum class ErrorCode { None = 0, OpenFailed, NoAudioStream, DecoderFailed, ReadFailed };

    // Reads from memory; the bytes are shared, not copied, and must not change while decoding.
    // Null on failure.
    static std::unique_ptr<AudioDecoder> open(const QByteArray& data, Error* error);
    static std::unique_ptr<AudioDecoder> openFile(const QString& path, Error* error);
    // Empty (format invalid) on failure.
    static DecodedAudio decodeAll(const QByteArray& data, Error* error);
    static DecodedAudio decodeFileAll(const QString& path, Error* error);

    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Float32, interleaved, the stream's rate and channel count.
    AudioFormat format() const;
    // The stream's length in frames from time zero, as the container declares it; -1 when it
    // declares none or only an estimate from the bit rate (then the output is not cut).
    qint64 declaredFrameCount() const;
    // For uncompressed audio (PCM), the whole frames from where the audio starts to the end of the
    // file, whatever the header declares: a header the writer never finished may claim none or any
    // length. -1 for compressed audio, whose size tells no length. Known at open, nothing decoded.
    qint64 storedFrameCount() const;

    // Replaces the content of `samples` with the next decoded frames and returns their number;
    // 0 at the end of the stream, -1 on failure. A stream that declares frames and ends without
    // giving one fails. Memory follows the decoded data, never the declared length.
    qint64 read(std::vector<float>& samples, Error* error);

private:
    struct Impl;
    explicit AudioDecoder(std::unique_ptr<Impl> impl);
    static std::unique_ptr<AudioDecoder> start(std::unique_ptr<Impl> impl, const QString& url, Error* error);
    static DecodedAudio drain(std::unique_ptr<AudioDecoder> decoder, Error* error);

    std::unique_ptr<Impl> m_impl;
};
