// Any bytes as a recording for the on-device pipeline's conversion to 16 kHz mono PCM, whole and
// streamed straight into the features.
#include "FuzzSupport.h"

#include "localASR/AudioPreprocessor.h"
#include "localASR/FbankFeatureExtractor.h"
#include "localASR/FeaturePipeline.h"
#include "localASR/LFRProcessor.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file = FuzzSupport::bytes(data, size);
    const auto pcm = AudioPreprocessor::convertToPCM(file, 16000.0);
    // The PCM is 16-bit, so each float must come from exactly two bytes.
    if (pcm.ok() && AudioPreprocessor::pcmDataToFloatArray(pcm.value()).size() != size_t(pcm.value().size() / 2))
        std::abort();
    // A failed conversion has to carry a description.
    if (!pcm.ok() && pcm.error().description.isEmpty())
        std::abort();

    const FbankFeatureExtractor extractor;
    const LFRProcessor lfr;
    FeaturePipeline features(extractor, lfr, nullptr);
    const auto streamed = AudioPreprocessor::convertToPCM(file, 16000.0, features);
    // Both paths must succeed or fail together. The streamed call returns a sample count and the
    // whole one bytes, hence the factor of two: 16000 streamed samples match 32000 bytes.
    if (streamed.ok() != pcm.ok() || (pcm.ok() && streamed.value() * 2 != pcm.value().size()))
        std::abort();
    if (streamed.ok()) {
        const auto rows = features.finish();
        // The row count must follow from the sample count alone, however the samples were split on
        // their way into the pipeline.
        if (!rows.ok() || rows.value().rows != lfr.keptRows(FbankFeatureExtractor::frameCount(streamed.value())))
            std::abort();
    }
    FuzzSupport::settle();
    return 0;
}
