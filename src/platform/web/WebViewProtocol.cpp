/*
 * Builds the typed objects that cross the channel and converts evaluation results between QVariant
 * and JSON, with fromJson() recursing so that a null at any depth becomes an invalid QVariant.
 */
#include "WebViewProtocol.h"

#include <QJsonArray>
#include <QJsonObject>

namespace WebViewProtocol {

QJsonObject message(QLatin1StringView type, QJsonObject fields)
{
    // Replaces a "type" already among the fields, so the argument wins.
    fields.insert(QStringLiteral("type"), QString(type));
    return fields;
}

QJsonValue toJson(const QVariant& value)
{
    return value.isValid() ? QJsonValue::fromVariant(value) : QJsonValue(QJsonValue::Null);
}

QVariant fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        // toVariant() would give a valid QVariant holding nullptr for a JSON null.
        return {};
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    default:
        return value.toVariant();
    }
}

} // namespace WebViewProtocol
