#pragma once

#include "base/JsonNode.h"
#include "base/Result.h"

#include <QJsonObject>
#include <QString>

// One sentence of a server message ("sentences", a single object despite the plural key).
struct TencentRealtimeV2Sentence {
    static constexpr qint64 FinishedType = 1; // sentenceType of a sentence that no longer changes

    QString sentence;
    qint64 sentenceType = 0;
    qint64 sentenceId = 0;
    qint64 speakerId = 0;
    quint64 startTime = 0;
    quint64 endTime = 0;

    // Every key is required; path names the object in the error text.
    static Result<TencentRealtimeV2Sentence, QString> fromJson(const JsonNode& object, const QString& path);
    QJsonObject toJson() const;

    bool operator==(const TencentRealtimeV2Sentence&) const = default;
};
