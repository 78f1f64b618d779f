#pragma once

#include "api/JsonFields.h"

#include <QString>
#include <QStringList>

#include <optional>

// One recording of the user's long-audio history on the server. Read strictly: a required member
// missing or of another type fails the item (and with it the page that holds it).
struct LongAudioItem {
    QString id;           // "id": the server's record id
    QString text;         // "text": the transcript
    qint64 wordsCount = 0; // "words_count"
    QString createdAt;    // "created_at", in the server's own text form
    double audioDuration = 0; // "audio_duration", seconds; an integer reads too
    std::optional<QString> status;      // "status"
    std::optional<QString> summary;     // "summary"
    std::optional<QStringList> keypoints; // "keypoints"
    std::optional<QString> topic;       // "topic"
    std::optional<QString> mindMapUrl;  // "mind_map_url"

    static QString typeName() { return QStringLiteral("LongAudioItem"); }
    static std::optional<LongAudioItem> fromJson(const JsonNode& node, QString* problem);

    // Reads the members an item shares with its detail record into any record that has them.
    template <typename Record>
    static void readSharedFields(JsonFields& fields, Record& record)
    {
        fields.required(QStringLiteral("id"), record.id);
        fields.required(QStringLiteral("text"), record.text);
        fields.required(QStringLiteral("words_count"), record.wordsCount);
        fields.required(QStringLiteral("created_at"), record.createdAt);
        fields.required(QStringLiteral("audio_duration"), record.audioDuration);
        fields.optional(QStringLiteral("status"), record.status);
        fields.optional(QStringLiteral("summary"), record.summary);
        fields.optional(QStringLiteral("keypoints"), record.keypoints);
        fields.optional(QStringLiteral("topic"), record.topic);
        fields.optional(QStringLiteral("mind_map_url"), record.mindMapUrl);
    }

    bool operator==(const LongAudioItem&) const = default;
};
