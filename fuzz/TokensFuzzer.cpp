// Any bytes as a "tokens.json" file: loaded, then ids in and out of the vocabulary decoded.
#include "FuzzSupport.h"

#include "localASR/TokenDecoder.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TokenDecoder decoder(FuzzSupport::writeFile(QStringLiteral("tokens.json"), FuzzSupport::bytes(data, size)));
    decoder.loadTokens();
    std::vector<qint64> ids = {std::numeric_limits<qint64>::min(), -1, std::numeric_limits<qint64>::max()};
    for (qint64 id = 0; id < std::min<qint64>(decoder.vocabularySize() + 1, 64); ++id)
        ids.push_back(id);
    decoder.decode(ids);
    FuzzSupport::settle();
    return 0;
}
