// Formats from the input's first 10 bytes, its samples from the rest, converted in chunks and
// flushed. Byte 0: the channel counts (low and high nibble, each modulo 9); byte 1: bit 0 and 1
// choose Int16 over Float32 for input and output; then the two rates (native 32-bit).
#include "FuzzSupport.h"

#include "platform/audio/Resampler.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t HeaderSize = 10;

AudioFormat formatFrom(int channels, bool int16, const uint8_t* rate)
{
    qint32 rateHz = 0;
    std::memcpy(&rateHz, rate, sizeof rateHz);
    return {.sampleRateHz = rateHz, .channelCount = channels % 9,
            .sampleFormat = int16 ? SampleFormat::Int16 : SampleFormat::Float32};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HeaderSize)
        return 0;
    const AudioFormat input = formatFrom(data[0] & 15, data[1] & 1, data + 2);
    const AudioFormat output = formatFrom(data[0] >> 4, data[1] & 2, data + 6);
    Error error;
    auto resampler = Resampler::create(input, output, &error);
    if (!resampler) {
        if (input.isValid() && output.isValid() && input.channelCount <= 8 && output.channelCount <= 8)
            std::abort(); // usable formats must give a resampler
        return 0;
    }
    const QByteArray samples = FuzzSupport::bytes(data + HeaderSize, size - HeaderSize);
    const qint64 frames = samples.size() / input.bytesPerFrame();
    QByteArray out;
    const qint64 chunk = 1 + data[1] * 7;
    for (qint64 done = 0; done < frames; done += chunk) {
        if (!resampler->convert(samples.constData() + done * input.bytesPerFrame(), std::min(chunk, frames - done),
                                out, &error))
            std::abort();
    }
    if (!resampler->flush(out, &error) || out.size() % output.bytesPerFrame() != 0)
        std::abort();
    FuzzSupport::settle();
    return 0;
}
