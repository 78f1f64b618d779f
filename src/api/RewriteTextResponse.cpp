/*
 * Reads the members of the rewrite's payload through one JsonFields, which gathers what happens on
 * the way and settles the final result.
 */
#include "RewriteTextResponse.h"

std::optional<RewriteTextResponse> RewriteTextResponse::fromJson(const JsonNode& node, QString* problem)
{
    RewriteTextResponse response;
    JsonFields fields(node, typeName());
    fields.optional(QStringLiteral("id"), response.id);
    fields.optional(QStringLiteral("text"), response.text);
    fields.optional(QStringLiteral("message"), response.message);
    return fields.result(response, problem);
}
