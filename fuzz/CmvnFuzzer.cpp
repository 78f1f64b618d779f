// Any bytes as an "am.mvn" file: parsed, and when it loads, used on rows of its width.
#include "FuzzSupport.h"

#include "localASR/CMVNNormalizer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMVNNormalizer cmvn;
    const QString path = FuzzSupport::writeFile(QStringLiteral("am.mvn"), FuzzSupport::bytes(data, size));
    if (!cmvn.loadFromFile(path)) {
        if (cmvn.featureDim() <= 0 || size_t(cmvn.featureDim()) != cmvn.negMean().size()
            || cmvn.negMean().size() != cmvn.invStddev().size())
            std::abort();
        if (!cmvn.normalize(FeatureMatrix::zeros(3, int(cmvn.featureDim()))).ok())
            std::abort();
    }
    FuzzSupport::settle();
    return 0;
}
