#include "AudioFileDuration.h"

#include "platform/audio/AudioDecoder.h"

#include <vector>

namespace AudioFileDuration {

Result<double> seconds(const QString& path)
{
    Error error;
    const std::unique_ptr<AudioDecoder> decoder = AudioDecoder::openFile(path, &error);
    if (!decoder)
        return error;
    const double rate = decoder->format().sampleRateHz;
    // Counted, never taken from the header: a damaged one may claim any length.
    qint64 total = 0;
    std::vector<float> chunk;
    qint64 frames = 0;
    while ((frames = decoder->read(chunk, &error)) > 0)
        total += frames;
    if (frames < 0)
        return error;
    return double(total) / rate;
}

} // namespace AudioFileDuration
