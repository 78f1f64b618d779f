#include "RewriteTextResponse.h"

std::optional<RewriteTextResponse> RewriteTextResponse::fromJson(const QJsonValue& value, QString* problem)
{
    RewriteTextResponse response;
    JsonFields fields(value, typeName());
    fields.optional(QStringLiteral("id"), response.id);
    fields.optional(QStringLiteral("text"), response.text);
    fields.optional(QStringLiteral("message"), response.message);
    return fields.result(response, problem);
}
