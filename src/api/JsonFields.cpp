#include "JsonFields.h"

#include <QJsonArray>
#include <QVariant>

JsonFields::JsonFields(const QJsonValue& value, const QString& typeName) : m_typeName(typeName)
{
    if (value.isObject())
        m_object = value.toObject();
    else
        m_problem = QStringLiteral("%1: 需要一个对象").arg(typeName);
}

std::optional<qint64> JsonFields::integer(const QJsonValue& value)
{
    // The reader keeps integral numbers within 64 bits as integers, everything else as doubles.
    const QVariant variant = value.toVariant();
    if (value.isDouble() && variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    return std::nullopt;
}

std::optional<QString> JsonFields::textMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<QJsonValue> JsonFields::present(const QString& key)
{
    if (!ok())
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

void JsonFields::typeMismatch(const QString& key, const QString& expected)
{
    fail(QStringLiteral("%1.%2: 类型不符，需要%3").arg(m_typeName, key, expected));
}

void JsonFields::fail(const QString& problem)
{
    if (ok())
        m_problem = problem;
}

void JsonFields::optional(const QString& key, std::optional<QString>& field)
{
    if (auto value = present(key)) {
        if (value->isString())
            field = value->toString();
        else
            typeMismatch(key, QStringLiteral("文本"));
    }
}

void JsonFields::optional(const QString& key, std::optional<bool>& field)
{
    if (auto value = present(key)) {
        if (value->isBool())
            field = value->toBool();
        else
            typeMismatch(key, QStringLiteral("布尔值"));
    }
}

void JsonFields::optional(const QString& key, std::optional<quint64>& field)
{
    if (auto value = present(key)) {
        const auto number = integer(*value);
        if (number && *number >= 0)
            field = static_cast<quint64>(*number);
        else
            typeMismatch(key, QStringLiteral("非负整数"));
    }
}

void JsonFields::optional(const QString& key, std::optional<QStringList>& field)
{
    if (auto value = present(key)) {
        if (!value->isArray())
            return typeMismatch(key, QStringLiteral("文本数组"));
        QStringList texts;
        for (const QJsonValue& element : value->toArray()) {
            if (!element.isString())
                return typeMismatch(key, QStringLiteral("文本数组"));
            texts.append(element.toString());
        }
        field = texts;
    }
}

void JsonFields::optional(const QString& key, std::optional<double>& field)
{
    if (auto value = present(key)) {
        if (value->isDouble())
            field = value->toDouble();
        else
            typeMismatch(key, QStringLiteral("数字"));
    }
}

void JsonFields::required(const QString& key, QString& field)
{
    if (auto value = requiredValue(key)) {
        if (value->isString())
            field = value->toString();
        else
            typeMismatch(key, QStringLiteral("文本"));
    }
}

void JsonFields::required(const QString& key, qint64& field)
{
    if (auto value = requiredValue(key)) {
        if (auto number = integer(*value))
            field = *number;
        else
            typeMismatch(key, QStringLiteral("整数"));
    }
}

void JsonFields::required(const QString& key, double& field)
{
    if (auto value = requiredValue(key)) {
        if (value->isDouble())
            field = value->toDouble();
        else
            typeMismatch(key, QStringLiteral("数字"));
    }
}

std::optional<QJsonValue> JsonFields::optionalValue(const QString& key)
{
    return present(key);
}

std::optional<QJsonValue> JsonFields::requiredValue(const QString& key)
{
    if (!ok())
        return std::nullopt;
    auto value = present(key);
    if (!value)
        fail(QStringLiteral("%1: 缺少键 \"%2\"").arg(m_typeName, key));
    return value;
}
