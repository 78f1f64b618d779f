#pragma once

#include "base/JsonNode.h"

#include <QString>

#include <optional>

// Strict reads of typed fields from one JSON object of the engine's messages. A required key
// must be present and not null; numbers must be integers that fit the field; text must be a
// string. The first failure is kept (with the key's path) and every later read returns a default.
// Integers are read exactly from the message's text (JsonInteger), whose bytes must outlive the
// reader.
class TencentRealtimeV2JsonReader {
public:
    // path names the object in error texts ("sentences"); empty for the top level.
    TencentRealtimeV2JsonReader(const JsonNode& object, QString path);

    qint64 requiredInt(const char* key);
    quint64 requiredUInt(const char* key);
    QString requiredString(const char* key);

    std::optional<qint64> optionalInt(const char* key);
    std::optional<QString> optionalString(const char* key);
    // The nested object, or none when the key is absent or null; anything else fails.
    std::optional<JsonNode> optionalObject(const char* key);

    // The JSON form of a field read by requiredUInt(): an integer, or above 2^63 − 1 (which only a
    // double can hold, and which was read from one) that double.
    static QJsonValue unsignedValue(quint64 value);

    // For failures found by the caller (in a nested object), prefixed with that object's path.
    void fail(const QString& problem);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString pathOf(const char* key) const;

private:
    std::optional<JsonNode> present(const char* key, bool required);
    std::optional<qint64> toInt(const char* key, const JsonNode& node);
    std::optional<QString> toString(const char* key, const QJsonValue& value);

    JsonNode m_object;
    QString m_path;
    QString m_error;
};
