#pragma once

#include "api/JsonFields.h"

#include <QList>

#include <optional>

// How a reply payload type decodes from the envelope's "data" value. A record type R provides
//   static QString typeName();                                   its name in log lines
//   static std::optional<R> fromJson(const JsonNode&, QString* problem);
// Booleans and lists of records are handled here.
template <typename T>
struct JsonPayload {
    static QString name() { return T::typeName(); }
    static std::optional<T> decode(const JsonNode& node, QString* problem) { return T::fromJson(node, problem); }
};

template <>
struct JsonPayload<bool> {
    static QString name() { return QStringLiteral("Bool"); }
    static std::optional<bool> decode(const JsonNode& node, QString* problem)
    {
        if (node.value.isBool())
            return node.value.toBool();
        *problem = QStringLiteral("Bool: 需要布尔值");
        return std::nullopt;
    }
};

template <typename E>
struct JsonPayload<QList<E>> {
    static QString name() { return QStringLiteral("Array<%1>").arg(JsonPayload<E>::name()); }
    static std::optional<QList<E>> decode(const JsonNode& node, QString* problem)
    {
        if (!node.value.isArray()) {
            *problem = QStringLiteral("%1: 需要数组").arg(name());
            return std::nullopt;
        }
        QList<E> list;
        const QList<JsonNode> elements = node.elements();
        for (qsizetype i = 0; i < elements.size(); ++i) {
            auto element = JsonPayload<E>::decode(elements.at(i), problem);
            if (!element) {
                *problem = QLatin1Char('[') + QString::number(i) + QStringLiteral("] ") + *problem;
                return std::nullopt;
            }
            list.append(std::move(*element));
        }
        return list;
    }
};

// Payload types for which a success without "data" means an empty list rather than a failure.
template <typename T>
inline constexpr bool kAbsentPayloadIsEmptyList = false;
