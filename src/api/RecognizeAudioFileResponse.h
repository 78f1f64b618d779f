#pragma once

#include "api/JsonPayload.h"

#include <QString>

#include <optional>

// One recognition result of "qasr/recognize"; the coordinator also carries other engines'
// results in it. Keys equal the field names.
struct RecognizeAudioFileResponse {
    std::optional<QString> text;
    std::optional<QString> message;
    std::optional<QString> id;       // the record id the input report refers to
    std::optional<bool> over_over;   // follow the typed text with a submit key press

    static QString typeName() { return QStringLiteral("RecognizeAudioFileResponse"); }
    static std::optional<RecognizeAudioFileResponse> fromJson(const JsonNode& node, QString* problem);

    bool operator==(const RecognizeAudioFileResponse&) const = default;
};
