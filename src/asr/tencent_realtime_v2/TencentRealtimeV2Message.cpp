/*
 * Converts between one engine message and its JSON form. decode() parses the bytes, checks for an
 * object and reads the keys through one reader that gathers errors, while toJson() writes the same
 * keys back from the fields that are set.
 */
#include "TencentRealtimeV2Message.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2JsonReader.h"

#include <QJsonParseError>

Result<TencentRealtimeV2Message, QString> TencentRealtimeV2Message::decode(const QByteArray& utf8)
{
    QJsonParseError parseError;
    const std::optional<JsonNode> document = JsonNode::parse(utf8, &parseError);
    if (!document)
        return QStringLiteral("%1 at offset %2").arg(parseError.errorString(), QString::number(parseError.offset));
    if (!document->value.isObject())
        return QStringLiteral("the message is not a JSON object");

    TencentRealtimeV2JsonReader reader(*document, QString());
    TencentRealtimeV2Message message;
    // The reads are not checked one by one: a failure stays in the reader until ok() is asked at
    // the end, and the half-filled message is then discarded.
    message.code = reader.requiredInt("code");
    message.message = reader.optionalString("message");
    message.voiceId = reader.optionalString("voice_id");
    message.messageId = reader.optionalString("message_id");
    // The nested decoder reports through its own Result, so its error is handed to the reader;
    // otherwise the check at the end would miss it.
    if (const auto object = reader.optionalObject("sentences")) {
        auto sentence = TencentRealtimeV2Sentence::fromJson(*object, reader.pathOf("sentences"));
        if (sentence.ok())
            message.sentences = sentence.value();
        else
            reader.fail(sentence.error());
    }
    if (const auto object = reader.optionalObject("result")) {
        auto result = TencentRealtimeV2ResultPayload::fromJson(*object, reader.pathOf("result"));
        if (result.ok())
            message.result = result.value();
        else
            reader.fail(result.error());
    }
    message.final = reader.optionalInt("final");
    if (!reader.ok())
        return reader.error();
    return message;
}

QJsonObject TencentRealtimeV2Message::toJson() const
{
    // The code is written even when it is 0, because decode() requires the key.
    QJsonObject object{{QStringLiteral("code"), code}};
    if (message)
        object.insert(QStringLiteral("message"), *message);
    if (voiceId)
        object.insert(QStringLiteral("voice_id"), *voiceId);
    if (messageId)
        object.insert(QStringLiteral("message_id"), *messageId);
    if (sentences)
        object.insert(QStringLiteral("sentences"), sentences->toJson());
    if (result)
        object.insert(QStringLiteral("result"), result->toJson());
    if (final)
        object.insert(QStringLiteral("final"), *final);
    return object;
}
