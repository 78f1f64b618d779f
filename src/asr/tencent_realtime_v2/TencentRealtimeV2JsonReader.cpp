#include "TencentRealtimeV2JsonReader.h"

#include <QJsonValue>
#include <QVariant>

#include <cmath>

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

// 2^63 and 2^64 as doubles, the bounds of integers the parser could not keep as qint64.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

} // namespace

TencentRealtimeV2JsonReader::TencentRealtimeV2JsonReader(const QJsonObject& object, QString path)
    : m_object(object), m_path(std::move(path))
{
}

QString TencentRealtimeV2JsonReader::pathOf(const char* key) const
{
    return m_path.isEmpty() ? QLatin1String(key) : m_path + QLatin1Char('.') + QLatin1String(key);
}

void TencentRealtimeV2JsonReader::fail(const QString& problem)
{
    if (ok())
        m_error = problem;
}

std::optional<QJsonValue> TencentRealtimeV2JsonReader::present(const char* key, bool required)
{
    if (!ok())
        return std::nullopt;
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        if (required)
            fail(QStringLiteral("\"%1\" is missing").arg(pathOf(key)));
        return std::nullopt;
    }
    return value;
}

std::optional<qint64> TencentRealtimeV2JsonReader::toInt(const char* key, const QJsonValue& value)
{
    if (!value.isDouble()) {
        fail(QStringLiteral("\"%1\" must be an integer, found %2").arg(pathOf(key), typeName(value)));
        return std::nullopt;
    }
    // The parser keeps integers that fit 64 bits exactly; anything else is a double.
    if (value.toVariant().typeId() == QMetaType::LongLong)
        return value.toInteger();
    const double number = value.toDouble();
    if (std::trunc(number) == number && number >= -kTwoTo63 && number < kTwoTo63)
        return static_cast<qint64>(number);
    fail(QStringLiteral("\"%1\" must be an integer that fits 64 bits").arg(pathOf(key)));
    return std::nullopt;
}

qint64 TencentRealtimeV2JsonReader::requiredInt(const char* key)
{
    const auto value = present(key, true);
    if (!value)
        return 0;
    return toInt(key, *value).value_or(0);
}

quint64 TencentRealtimeV2JsonReader::requiredUInt(const char* key)
{
    const auto value = present(key, true);
    if (!value)
        return 0;
    if (value->isDouble() && value->toVariant().typeId() != QMetaType::LongLong) {
        const double number = value->toDouble();
        if (std::trunc(number) == number && number >= kTwoTo63 && number < kTwoTo64)
            return static_cast<quint64>(number);
    }
    const auto number = toInt(key, *value);
    if (number && *number < 0) {
        fail(QStringLiteral("\"%1\" must not be negative").arg(pathOf(key)));
        return 0;
    }
    return static_cast<quint64>(number.value_or(0));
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
    const auto value = present(key, true);
    if (!value)
        return {};
    return toString(key, *value).value_or(QString());
}

std::optional<qint64> TencentRealtimeV2JsonReader::optionalInt(const char* key)
{
    const auto value = present(key, false);
    if (!value)
        return std::nullopt;
    return toInt(key, *value);
}

std::optional<QString> TencentRealtimeV2JsonReader::optionalString(const char* key)
{
    const auto value = present(key, false);
    if (!value)
        return std::nullopt;
    return toString(key, *value);
}

std::optional<QJsonObject> TencentRealtimeV2JsonReader::optionalObject(const char* key)
{
    const auto value = present(key, false);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        fail(QStringLiteral("\"%1\" must be an object, found %2").arg(pathOf(key), typeName(*value)));
        return std::nullopt;
    }
    return value->toObject();
}
