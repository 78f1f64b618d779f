// Any bytes as a model catalogue ("available_models.json"); every entry that decodes must come
// back the same from its own JSON.
#include "FuzzSupport.h"

#include "localASR/AvailableModelsManager.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const auto models = AvailableModelsManager::parseCatalogue(FuzzSupport::bytes(data, size), &error);
    if (!models && error.isEmpty())
        std::abort();
    for (const AvailableModel& model : models.value_or(std::vector<AvailableModel>{})) {
        const auto again = AvailableModel::fromJson(model.toJson(), &error);
        if (!again || again->toJson() != model.toJson())
            std::abort();
        model.expandedInstallPath();
    }
    FuzzSupport::settle();
    return 0;
}
