#pragma once

#include "api/JsonFields.h"

#include <QJsonArray>
#include <QList>

#include <optional>

// How a reply payload type decodes from the envelope's "data" value. A record type R provides
//   static QString typeName();                                   its name in log lines
//   static std::optional<R> fromJson(const QJsonValue&, QString* problem);
// Booleans and lists of records are handled here.
template <typename T>
struct JsonPayload {
    static QString name() { return T::typeName(); }
    static std::optional<T> decode(const QJsonValue& value, QString* problem) { return T::fromJson(value, problem); }
};

template <>
struct JsonPayload<bool> {
    static QString name() { return QStringLiteral("Bool"); }
    static std::optional<bool> decode(const QJsonValue& value, QString* problem)
    {
        if (value.isBool())
            return value.toBool();
        *problem = QStringLiteral("Bool: 需要布尔值");
        return std::nullopt;
    }
};

template <typename E>
struct JsonPayload<QList<E>> {
    static QString name() { return QStringLiteral("Array<%1>").arg(JsonPayload<E>::name()); }
    static std::optional<QList<E>> decode(const QJsonValue& value, QString* problem)
    {
        if (!value.isArray()) {
            *problem = QStringLiteral("%1: 需要数组").arg(name());
            return std::nullopt;
        }
        QList<E> list;
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            auto element = JsonPayload<E>::decode(array.at(i), problem);
            if (!element) {
                *problem = QStringLiteral("[%1] %2").arg(i).arg(*problem);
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
