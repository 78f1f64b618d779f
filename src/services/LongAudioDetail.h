#pragma once

#include "base/JsonNode.h"
#include <QString>
#include <QStringList>

#include <optional>

// The detail of one server recording: the members of LongAudioItem, read the same way, and the
// address of its audio.
struct LongAudioDetail {
    QString id;
    QString text;
    qint64 wordsCount = 0;
    QString createdAt;
    double audioDuration = 0;
    std::optional<QString> audioUrl; // "audio_url"
    std::optional<QString> status;
    std::optional<QString> summary;
    std::optional<QStringList> keypoints;
    std::optional<QString> topic;
    std::optional<QString> mindMapUrl;

    static QString typeName() { return QStringLiteral("LongAudioDetail"); }
    static std::optional<LongAudioDetail> fromJson(const JsonNode& node, QString* problem);

    bool operator==(const LongAudioDetail&) const = default;
};
