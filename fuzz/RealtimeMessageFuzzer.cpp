// Any bytes as one text frame of the cloud engine; a message that decodes must come back the
// same from its own JSON.
#include "FuzzSupport.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2Message.h"

#include <QJsonDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto message = TencentRealtimeV2Message::decode(FuzzSupport::bytes(data, size));
    if (message.ok()) {
        const auto again = TencentRealtimeV2Message::decode(QJsonDocument(message.value().toJson()).toJson());
        if (!again.ok() || !(again.value() == message.value()))
            std::abort();
    } else if (message.error().isEmpty()) {
        std::abort();
    }
    FuzzSupport::settle();
    return 0;
}
