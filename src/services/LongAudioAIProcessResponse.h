#pragma once

#include "base/JsonNode.h"
#include <QString>
#include <QStringList>

#include <optional>

// The result of the server's AI processing of one recording. Every member is optional, so any
// object whose known members have the right types reads, one with none of them included.
struct LongAudioAIProcessResponse {
    std::optional<QString> processedText; // "processed_text"
    std::optional<QString> summary;       // "summary"
    std::optional<QStringList> keywords;  // "keywords"
    std::optional<QStringList> todos;     // "todos"

    static QString typeName() { return QStringLiteral("LongAudioAIProcessResponse"); }
    static std::optional<LongAudioAIProcessResponse> fromJson(const JsonNode& node, QString* problem);

    bool operator==(const LongAudioAIProcessResponse&) const = default;
};
