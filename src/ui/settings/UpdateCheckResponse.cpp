/*
 * Turns the update check's raw bytes into a typed reply, passing the nested "data" object to
 * UpdateData; any failure yields no reply and a text in problem, which must not be null.
 */
#include "UpdateCheckResponse.h"

#include "api/JsonFields.h"


std::optional<UpdateCheckResponse> UpdateCheckResponse::decode(const QByteArray& body, QString* problem)
{
    QJsonParseError parseError;
    const std::optional<JsonNode> document = JsonNode::parse(body, &parseError);
    if (!document) {
        *problem = parseError.errorString();
        return std::nullopt;
    }
    UpdateCheckResponse response;
    JsonFields fields(*document, QStringLiteral("UpdateCheckResponse"));
    fields.required(QStringLiteral("code"), response.code);
    fields.required(QStringLiteral("msg"), response.msg);
    if (const auto data = fields.requiredValue(QStringLiteral("data"))) {
        QString dataProblem;
        // The nested problem is handed to the outer fields, so bad data fails the whole reply.
        if (auto decoded = UpdateData::fromJson(*data, &dataProblem))
            response.data = *decoded;
        else
            fields.fail(dataProblem);
    }
    return fields.result(response, problem);
}
