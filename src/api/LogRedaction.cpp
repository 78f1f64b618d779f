#include "LogRedaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

namespace LogRedaction {

namespace {

// The text values of the members named in keys, at any depth.
void collectValues(const QJsonValue& value, const QStringList& keys, QStringList* found)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectValues(element, keys, found);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (keys.contains(it.key()) && it.value().isString())
                found->append(it.value().toString());
            collectValues(it.value(), keys, found);
        }
    }
}

QJsonValue masked(const QJsonValue& value, const QStringList& keys, const QStringList& secrets)
{
    if (value.isString())
        return maskSecrets(value.toString(), secrets);
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(masked(element, keys, secrets));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject original = value.toObject();
        for (auto it = original.begin(); it != original.end(); ++it) {
            const QString key = maskSecrets(it.key(), secrets);
            object.insert(key, keys.contains(it.key()) ? QJsonValue(Mask) : masked(it.value(), keys, secrets));
        }
        return object;
    }
    return value;
}

} // namespace

QString maskedJson(const QJsonValue& value, const QStringList& keys, const QStringList& secrets)
{
    QStringList known = secrets;
    collectValues(value, keys, &known);
    // The longest first, so that a secret inside another is not left half masked.
    std::sort(known.begin(), known.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QJsonValue safe = masked(value, keys, known);
    if (safe.isObject())
        return QString::fromUtf8(QJsonDocument(safe.toObject()).toJson(QJsonDocument::Compact));
    if (safe.isArray())
        return QString::fromUtf8(QJsonDocument(safe.toArray()).toJson(QJsonDocument::Compact));
    // A lone value: written as the one element of an array, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{safe}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.sliced(1, wrapped.size() - 2));
}

std::optional<QString> loggableBody(const QByteArray& body, const QStringList& keys, const QStringList& secrets)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("[不是JSON，%1 字节，未记录内容]").arg(body.size());
    const QJsonValue root = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return maskedJson(root, keys, secrets);
}

QString maskSecrets(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, Mask);
    }
    return text;
}

} // namespace LogRedaction
