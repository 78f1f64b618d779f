// Any bytes as an audio file: decoded whole and in chunks, both must agree.
#include "FuzzSupport.h"

#include "platform/audio/AudioDecoder.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file = FuzzSupport::bytes(data, size);
    Error error;
    const DecodedAudio whole = AudioDecoder::decodeAll(file, &error);

    std::vector<float> streamed;
    qint64 frames = -1;
    if (auto decoder = AudioDecoder::open(file, &error)) {
        std::vector<float> chunk;
        while ((frames = decoder->read(chunk, &error)) > 0) {
            if (chunk.size() != size_t(frames) * size_t(decoder->format().channelCount))
                std::abort();
            streamed.insert(streamed.end(), chunk.begin(), chunk.end());
        }
    }
    // Both fail, or both give the same samples: compared as bytes, a decoded NaN is still the same.
    if (whole.format.isValid() != (frames == 0))
        std::abort();
    if (frames == 0
        && (streamed.size() != whole.samples.size()
            || (!streamed.empty()
                && std::memcmp(streamed.data(), whole.samples.data(), streamed.size() * sizeof(float)) != 0)))
        std::abort();
    FuzzSupport::settle();
    return 0;
}
