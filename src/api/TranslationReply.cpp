/*
 * Reads the translation's single optional member through JsonFields, which settles the result and
 * the problem text.
 */
#include "TranslationReply.h"

std::optional<TranslationReply> TranslationReply::fromJson(const JsonNode& node, QString* problem)
{
    TranslationReply reply;
    JsonFields fields(node, typeName());
    fields.optional(QStringLiteral("text"), reply.text);
    return fields.result(reply, problem);
}
