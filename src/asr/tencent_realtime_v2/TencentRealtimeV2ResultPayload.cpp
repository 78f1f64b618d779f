/*
 * Converts the slice form of an engine message between JSON and a plain value. The reader
 * remembers a failed field instead of stopping at it, so fromJson reads all five first and asks
 * once at the end whether the value may be used.
 */
#include "TencentRealtimeV2ResultPayload.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2JsonReader.h"

Result<TencentRealtimeV2ResultPayload, QString> TencentRealtimeV2ResultPayload::fromJson(const JsonNode& object,
                                                                                        const QString& path)
{
    TencentRealtimeV2JsonReader reader(object, path);
    TencentRealtimeV2ResultPayload result{
        .sliceType = reader.requiredInt("slice_type"),
        .index = reader.requiredInt("index"),
        .startTime = reader.requiredUInt("start_time"),
        .endTime = reader.requiredUInt("end_time"),
        .voiceTextStr = reader.requiredString("voice_text_str"),
    };
    // Must follow the last read: until then the struct may hold values from fields that failed.
    if (!reader.ok())
        return reader.error();
    return result;
}

QJsonObject TencentRealtimeV2ResultPayload::toJson() const
{
    return {
        {QStringLiteral("slice_type"), sliceType},
        {QStringLiteral("index"), index},
        {QStringLiteral("start_time"), TencentRealtimeV2JsonReader::unsignedValue(startTime)},
        {QStringLiteral("end_time"), TencentRealtimeV2JsonReader::unsignedValue(endTime)},
        {QStringLiteral("voice_text_str"), voiceTextStr},
    };
}
