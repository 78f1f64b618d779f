// Any bytes as a recording for the on-device pipeline's conversion to 16 kHz mono PCM.
#include "FuzzSupport.h"

#include "localASR/AudioPreprocessor.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto pcm = AudioPreprocessor::convertToPCM(FuzzSupport::bytes(data, size), 16000.0);
    if (pcm.ok() && AudioPreprocessor::pcmDataToFloatArray(pcm.value()).size() != size_t(pcm.value().size() / 2))
        std::abort();
    if (!pcm.ok() && pcm.error().description.isEmpty())
        std::abort();
    FuzzSupport::settle();
    return 0;
}
