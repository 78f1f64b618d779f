#include "TranslationReply.h"

std::optional<TranslationReply> TranslationReply::fromJson(const QJsonValue& value, QString* problem)
{
    TranslationReply reply;
    JsonFields fields(value, typeName());
    fields.optional(QStringLiteral("text"), reply.text);
    return fields.result(reply, problem);
}
