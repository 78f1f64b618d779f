/*
 * Decodes a page message into optional fields and makes a printable form of the same body.
 * JsonFields gathers the outcome of the field reads, and result() gives either the message or the
 * problem.
 */
#include "JSMessage.h"

#include "api/JsonFields.h"
#include "history/HistoryLogText.h"

#include <QJsonObject>

std::optional<JSMessage> JSMessage::fromJson(const JsonNode& body, QString* problem)
{
    JSMessage message;
    JsonFields fields(body, QStringLiteral("JSMessage"));
    fields.optional(QStringLiteral("type"), message.type);
    fields.optional(QStringLiteral("sessionId"), message.sessionId);
    fields.optional(QStringLiteral("text"), message.text);
    fields.optional(QStringLiteral("apiPath"), message.apiPath);
    fields.optional(QStringLiteral("fileName"), message.fileName);
    fields.optional(QStringLiteral("fileType"), message.fileType);
    fields.optional(QStringLiteral("fileSize"), message.fileSize);
    fields.optional(QStringLiteral("fileData"), message.fileData);
    return fields.result(message, problem);
}

QString JSMessage::loggableBody(const QJsonValue& body)
{
    QJsonValue shown = body;
    // Only a string is replaced by its character count here; a body that is no object, or has no
    // such string, goes on to the masking as it is.
    if (body.isObject() && body.toObject().value(QStringLiteral("fileData")).isString()) {
        QJsonObject object = body.toObject();
        object.insert(QStringLiteral("fileData"),
                      QStringLiteral("(%1 个字符)").arg(object.value(QStringLiteral("fileData")).toString().size()));
        shown = object;
    }
    // Masking comes last and covers the other private keys, such as text.
    return HistoryLogText::maskedJson(shown);
}
