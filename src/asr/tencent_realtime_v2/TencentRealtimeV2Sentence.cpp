/*
 * Converts the sentence form of an engine message to and from JSON, under the same key names in
 * both directions. Reading goes through a reader that gathers errors, and the finished value is
 * given out only when that reader reports none.
 */
#include "TencentRealtimeV2Sentence.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2JsonReader.h"

Result<TencentRealtimeV2Sentence, QString> TencentRealtimeV2Sentence::fromJson(const JsonNode& object,
                                                                              const QString& path)
{
    TencentRealtimeV2JsonReader reader(object, path);
    TencentRealtimeV2Sentence sentence{
        .sentence = reader.requiredString("sentence"),
        .sentenceType = reader.requiredInt("sentence_type"),
        .sentenceId = reader.requiredInt("sentence_id"),
        .speakerId = reader.requiredInt("speaker_id"),
        .startTime = reader.requiredUInt("start_time"),
        .endTime = reader.requiredUInt("end_time"),
    };
    if (!reader.ok())
        return reader.error();
    return sentence;
}

QJsonObject TencentRealtimeV2Sentence::toJson() const
{
    // QJsonValue has no constructor for quint64, so the two times go through the reader's helper
    // while the signed numbers convert by themselves.
    return {
        {QStringLiteral("sentence"), sentence},
        {QStringLiteral("sentence_type"), sentenceType},
        {QStringLiteral("sentence_id"), sentenceId},
        {QStringLiteral("speaker_id"), speakerId},
        {QStringLiteral("start_time"), TencentRealtimeV2JsonReader::unsignedValue(startTime)},
        {QStringLiteral("end_time"), TencentRealtimeV2JsonReader::unsignedValue(endTime)},
    };
}
