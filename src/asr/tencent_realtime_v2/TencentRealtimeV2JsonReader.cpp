/*
 * Reads typed fields from one JSON object and remembers the first thing that is wrong. Each typed
 * read goes through present(), which yields nothing once an error is set, and then through a type
 * check that reports to fail(). A caller can therefore read all fields in a row and look at ok()
 * once at the end.
 */
#include "TencentRealtimeV2JsonReader.h"

#include "base/JsonInteger.h"

#include <QJsonValue>

#include <limits>

namespace {

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

} // namespace

TencentRealtimeV2JsonReader::TencentRealtimeV2JsonReader(const JsonNode& object, QString path)
    : m_object(object), m_path(std::move(path))
{
}

QString TencentRealtimeV2JsonReader::pathOf(const char* key) const
{
    // With path "sentences" the key "index" becomes "sentences.index"; at the top level it stays
    // "index".
    return m_path.isEmpty() ? QLatin1String(key) : m_path + QLatin1Char('.') + QLatin1String(key);
}

void TencentRealtimeV2JsonReader::fail(const QString& problem)
{
    // An empty m_error means success, so a problem text must not be empty.
    if (ok())
        m_error = problem;
}

std::optional<JsonNode> TencentRealtimeV2JsonReader::present(const char* key, bool required)
{
    if (!ok())
        return std::nullopt;
    std::optional<JsonNode> member = m_object.member(QLatin1String(key));
    // An explicit null is treated like an absent key, for required and optional fields alike.
    if (!member || member->value.isNull()) {
        if (required)
            fail(QStringLiteral("\"%1\" is missing").arg(pathOf(key)));
        return std::nullopt;
    }
    return member;
}

std::optional<qint64> TencentRealtimeV2JsonReader::toInt(const char* key, const JsonNode& node)
{
    // Checked first so that a wrong type is named in the error instead of being reported as a
    // number out of range.
    if (!node.value.isDouble()) {
        fail(QStringLiteral("\"%1\" must be an integer, found %2").arg(pathOf(key), typeName(node.value)));
        return std::nullopt;
    }
    if (const auto number = JsonInteger::read<qint64>(node))
        return number;
    fail(QStringLiteral("\"%1\" must be an integer that fits 64 bits").arg(pathOf(key)));
    return std::nullopt;
}

qint64 TencentRealtimeV2JsonReader::requiredInt(const char* key)
{
    const auto node = present(key, true);
    if (!node)
        return 0;
    // A failed read also gives 0, so ok() is what tells it from a real 0.
    return toInt(key, *node).value_or(0);
}

QJsonValue TencentRealtimeV2JsonReader::unsignedValue(quint64 value)
{
    // 9223372036854775807 stays an integer; 9223372036854775808 no longer fits qint64 and becomes
    // a double.
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return double(value);
    return qint64(value);
}

quint64 TencentRealtimeV2JsonReader::requiredUInt(const char* key)
{
    const auto node = present(key, true);
    if (!node)
        return 0;
    // The unsigned read comes first because values above the qint64 maximum would be refused by
    // toInt().
    if (const auto number = JsonInteger::read<quint64>(*node))
        return *number;
    // Serves to find the right error text: -3 is read and reported as negative, while a string
    // fails inside toInt() with its type.
    const auto number = toInt(key, *node);
    if (number && *number < 0)
        fail(QStringLiteral("\"%1\" must not be negative").arg(pathOf(key)));
    return 0;
}

std::optional<QString> TencentRealtimeV2JsonReader::toString(const char* key, const QJsonValue& value)
{
    if (!value.isString()) {
        fail(QStringLiteral("\"%1\" must be a string, found %2").arg(pathOf(key), typeName(value)));
        return std::nullopt;
    }
    return value.toString();
}

QString TencentRealtimeV2JsonReader::requiredString(const char* key)
{
    const auto node = present(key, true);
    if (!node)
        return {};
    return toString(key, node->value).value_or(QString());
}

std::optional<qint64> TencentRealtimeV2JsonReader::optionalInt(const char* key)
{
    const auto node = present(key, false);
    if (!node)
        return std::nullopt;
    // None can mean absent, null or malformed; the last also sets the error.
    return toInt(key, *node);
}

std::optional<QString> TencentRealtimeV2JsonReader::optionalString(const char* key)
{
    const auto node = present(key, false);
    if (!node)
        return std::nullopt;
    return toString(key, node->value);
}

std::optional<JsonNode> TencentRealtimeV2JsonReader::optionalObject(const char* key)
{
    const auto node = present(key, false);
    if (!node)
        return std::nullopt;
    if (!node->value.isObject()) {
        fail(QStringLiteral("\"%1\" must be an object, found %2").arg(pathOf(key), typeName(node->value)));
        return std::nullopt;
    }
    // The caller reads the nested object with a reader of its own and brings that reader's failure
    // back through fail().
    return node;
}
