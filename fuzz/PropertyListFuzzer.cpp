// Any bytes as an XML property list, and what reads as a list of dictionaries as the output
// languages of "LanguageConfig".
#include "FuzzSupport.h"

#include "config/LanguageConfig.h"
#include "util/PropertyListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto plist = PropertyListReader::read(FuzzSupport::bytes(data, size));
    if (plist.ok()) {
        for (const QVariant& entry : plist.value().toList())
            LanguageConfig::fromDictionary(entry.toMap());
    }
    FuzzSupport::settle();
    return 0;
}
