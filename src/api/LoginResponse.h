#pragma once

#include "api/JsonPayload.h"

#include <QString>

#include <optional>

// The payload of the SMS sign-in: "token" (required, not empty, without control characters),
// "phone", "userId" (camel case).
struct LoginResponse {
    QString token;
    std::optional<QString> phone;
    std::optional<QString> userId;

    static QString typeName() { return QStringLiteral("LoginResponse"); }
    static std::optional<LoginResponse> fromJson(const JsonNode& node, QString* problem);
};
