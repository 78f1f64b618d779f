#pragma once

#include "api/APIRequest.h"
#include "api/RecognizeAudioAssistantResponse.h"

// The content of one assistant upload, in multipart order.
struct RecognizeAudioAssistantRequest {
    QString fileType;                   // "file_type"; also names and types the file part
    std::optional<QString> appID;       // "app_id"
    std::optional<QString> appName;     // "app_name"
    std::optional<QString> osType;      // "os_type"
    std::optional<QString> outLanguage; // "out_language"
    std::optional<QString> version;     // "version"
    std::optional<bool> overOver;       // "over_over"
    std::optional<QString> sourceText;  // "source_text": the selection at key down
    QByteArray audioData;               // "file": the spoken instruction
};

// POST "qasr/recognize_assistant", a multipart body with its own boundary.
struct AssistantAPIRequest {
    using Payload = RecognizeAudioAssistantResponse;
    RecognizeAudioAssistantRequest assistantRequest;
    QString boundary;
    APIRequest build() const;
};
