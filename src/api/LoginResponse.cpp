#include "LoginResponse.h"

#include "api/BearerToken.h"

std::optional<LoginResponse> LoginResponse::fromJson(const JsonNode& node, QString* problem)
{
    LoginResponse response;
    JsonFields fields(node, typeName());
    fields.required(QStringLiteral("token"), response.token);
    // No token is no login: the rest of the program would count the user as signed out.
    if (fields.ok() && response.token.isEmpty())
        fields.fail(QStringLiteral("LoginResponse.token: 为空"));
    if (fields.ok() && !BearerToken::isWellFormed(response.token))
        fields.fail(QStringLiteral("LoginResponse.token: 含有控制字符"));
    fields.optional(QStringLiteral("phone"), response.phone);
    fields.optional(QStringLiteral("userId"), response.userId);
    return fields.result(response, problem);
}
