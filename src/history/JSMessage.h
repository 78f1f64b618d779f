#pragma once

#include "base/JsonNode.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// The body of one message from the recording-history page. Every field is optional; keys that
// are not listed are ignored.
struct JSMessage {
    std::optional<QString> type; // read, never used: the handler's name is the type
    std::optional<QString> sessionId;
    std::optional<QString> text;
    std::optional<QString> apiPath;
    std::optional<QString> fileName;
    std::optional<QString> fileType; // read, never used
    std::optional<qint64> fileSize;
    std::optional<QString> fileData; // Base64, alone or after "base64," of a data address

    // Strict: a key that is missing or null leaves its field absent, one of another JSON type
    // (a number for sessionId, anything but an integer for fileSize) fails the whole body.
    static std::optional<JSMessage> fromJson(const JsonNode& body, QString* problem);

    // The body as text for a log line: compact JSON in which fileData and the user's words
    // (text) are replaced by their lengths, so neither the file nor the words reach the log.
    static QString loggableBody(const QJsonValue& body);
};
