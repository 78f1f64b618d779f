#pragma once

#include "api/JsonPayload.h"

#include <QString>

#include <optional>

// The server's form of one hot word: "text" and an integer "weight", both required.
struct Hotword {
    QString text;
    qint64 weight = 0;

    static QString typeName() { return QStringLiteral("Hotword"); }
    static std::optional<Hotword> fromJson(const JsonNode& node, QString* problem);

    bool operator==(const Hotword&) const = default;
};

// A hot-word list reply without "data" is an empty list.
template <>
inline constexpr bool kAbsentPayloadIsEmptyList<QList<Hotword>> = true;
