#pragma once

#include "base/JsonNode.h"
#include "base/Result.h"

#include <QJsonObject>
#include <QString>

// The "result" form of a server message: one slice of a sentence.
struct TencentRealtimeV2ResultPayload {
    static constexpr qint64 FinishedSliceType = 2; // sliceType of the slice that ends its sentence

    qint64 sliceType = 0;
    qint64 index = 0;
    quint64 startTime = 0;
    quint64 endTime = 0;
    QString voiceTextStr;

    // Every key is required; path names the object in the error text.
    static Result<TencentRealtimeV2ResultPayload, QString> fromJson(const JsonNode& object, const QString& path);
    QJsonObject toJson() const;

    bool operator==(const TencentRealtimeV2ResultPayload&) const = default;
};
