#pragma once

#include "api/JsonPayload.h"

#include <QString>

#include <optional>

// The translation's payload: the translated "text", optional.
struct TranslationReply {
    std::optional<QString> text;

    static QString typeName() { return QStringLiteral("TranslationReply"); }
    static std::optional<TranslationReply> fromJson(const JsonNode& node, QString* problem);
};
