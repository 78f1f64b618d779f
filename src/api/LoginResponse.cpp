#include "LoginResponse.h"

std::optional<LoginResponse> LoginResponse::fromJson(const JsonNode& node, QString* problem)
{
    LoginResponse response;
    JsonFields fields(node, typeName());
    fields.required(QStringLiteral("token"), response.token);
    fields.optional(QStringLiteral("phone"), response.phone);
    fields.optional(QStringLiteral("userId"), response.userId);
    return fields.result(response, problem);
}
