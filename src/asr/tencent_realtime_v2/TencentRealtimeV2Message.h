#pragma once

#include "asr/tencent_realtime_v2/TencentRealtimeV2ResultPayload.h"
#include "asr/tencent_realtime_v2/TencentRealtimeV2Sentence.h"
#include "base/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// One JSON text message of the cloud engine. Keys outside the record are ignored.
struct TencentRealtimeV2Message {
    qint64 code = 0; // 0: success; anything else is a server error code
    std::optional<QString> message;
    std::optional<QString> voiceId;
    std::optional<QString> messageId;
    std::optional<TencentRealtimeV2Sentence> sentences;
    std::optional<TencentRealtimeV2ResultPayload> result;
    std::optional<qint64> final; // 1 on the last message of a session

    bool isFinal() const { return final == 1; }

    // Decodes one frame's UTF-8 bytes strictly: a missing or null required key, a value of the
    // wrong JSON type (a string of digits where a number belongs, an array where an object
    // belongs), an integer that does not fit its field or bytes that are not one JSON object fail
    // the whole message. The error is the decoder's description of the first failure.
    static Result<TencentRealtimeV2Message, QString> decode(const QByteArray& utf8);
    // Absent optional fields are left out.
    QJsonObject toJson() const;

    bool operator==(const TencentRealtimeV2Message&) const = default;
};
