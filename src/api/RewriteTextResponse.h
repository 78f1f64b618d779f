#pragma once

#include "api/JsonPayload.h"

#include <QString>

#include <optional>

// The rewrite's payload: "id", "text" (the rewritten text) and "message", all optional.
struct RewriteTextResponse {
    std::optional<QString> id;
    std::optional<QString> text;
    std::optional<QString> message;

    static QString typeName() { return QStringLiteral("RewriteTextResponse"); }
    static std::optional<RewriteTextResponse> fromJson(const JsonNode& node, QString* problem);
};
