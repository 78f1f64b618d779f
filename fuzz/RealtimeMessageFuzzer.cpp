// Any bytes as one text frame of the cloud engine; a message that decodes must come back the
// same from its own JSON once written. Written, a time above 2^63 − 1 is a double, whose 17-digit
// text can be a few units off the value read: the message read back from its first writing is
// what must survive every later one.
#include "FuzzSupport.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2Message.h"

#include <QJsonDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto message = TencentRealtimeV2Message::decode(FuzzSupport::bytes(data, size));
    if (message.ok()) {
        const auto written = TencentRealtimeV2Message::decode(QJsonDocument(message.value().toJson()).toJson());
        if (!written.ok())
            std::abort();
        const auto again = TencentRealtimeV2Message::decode(QJsonDocument(written.value().toJson()).toJson());
        if (!again.ok() || !(again.value() == written.value()))
            std::abort();
    } else if (message.error().isEmpty()) {
        std::abort();
    }
    FuzzSupport::settle();
    return 0;
}
