#include "AudioFileDuration.h"

#include "platform/audio/AudioDecoder.h"

#include <vector>

namespace AudioFileDuration {

namespace {

enum class Length { DeclaredFirst, Decoded };

Result<double> measure(const QString& path, Length length)
{
    Error error;
    const std::unique_ptr<AudioDecoder> decoder = AudioDecoder::openFile(path, &error);
    if (!decoder)
        return error;
    const double rate = decoder->format().sampleRateHz;
    if (length == Length::DeclaredFirst) {
        if (const qint64 declared = decoder->declaredFrameCount(); declared >= 0)
            return double(declared) / rate;
    }
    qint64 total = 0;
    std::vector<float> chunk;
    qint64 frames = 0;
    while ((frames = decoder->read(chunk, &error)) > 0)
        total += frames;
    if (frames < 0)
        return error;
    return double(total) / rate;
}

} // namespace

Result<double> seconds(const QString& path)
{
    return measure(path, Length::DeclaredFirst);
}

Result<double> decodedSeconds(const QString& path)
{
    return measure(path, Length::Decoded);
}

} // namespace AudioFileDuration
