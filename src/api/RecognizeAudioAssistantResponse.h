#pragma once

#include "api/RecognizeAudioFileResponse.h"

// The assistant's answer: the same record as a file recognition, under its own name.
struct RecognizeAudioAssistantResponse : RecognizeAudioFileResponse {
    static QString typeName() { return QStringLiteral("RecognizeAudioAssistantResponse"); }
    static std::optional<RecognizeAudioAssistantResponse> fromJson(const JsonNode& node, QString* problem)
    {
        auto decoded = RecognizeAudioFileResponse::fromJson(node, problem);
        if (!decoded)
            return std::nullopt;
        return RecognizeAudioAssistantResponse{*decoded};
    }
};
