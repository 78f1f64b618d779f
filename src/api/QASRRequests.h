#pragma once

#include "api/APIRequest.h"
#include "api/RecognizeAudioFileResponse.h"

// The content of one file-recognition upload, in multipart order.
struct RecognizeAudioFileRequest {
    QString fileType;                     // "file_type"; also names and types the file part
    std::optional<QString> AppID;         // "app_id"
    std::optional<QString> AppName;       // "app_name"
    std::optional<QString> OsType;        // "os_type"
    std::optional<QString> outLanguage;   // "out_language"; absent for no translation
    std::optional<QString> version;       // "version"
    std::optional<bool> over_over;        // "over_over"
    std::optional<bool> enableCustomPrompt; // "enable_custom_prompt"
    QByteArray audioData;                 // "file"
};

// POST "qasr/recognize", a multipart body with its own boundary.
struct QASRRequest {
    using Payload = RecognizeAudioFileResponse;
    RecognizeAudioFileRequest recognizeRequest;
    QString boundary;
    APIRequest build() const;
};

// The input report; absent fields are left out of the body.
struct RecognizeRecordUpdateReq {
    std::optional<QString> id;              // "id"
    std::optional<QString> appID;           // "app_id"
    std::optional<QString> appName;         // "app_name"
    std::optional<QString> textInputMethod; // "text_input_method"
    std::optional<QString> osType;          // "os_type"
    std::optional<QString> modelName;       // "model_name"
    std::optional<qint64> wordsCount;       // "words_count", a number
};

// POST "qasr/recognize/update".
struct QASRUpdateRequest {
    using Payload = bool;
    RecognizeRecordUpdateReq updateRequest;
    APIRequest build() const;
};
