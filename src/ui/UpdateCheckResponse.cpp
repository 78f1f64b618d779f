/*
 * Decodes the JSON reply of an update check. Malformed JSON ends the work at once with the
 * parser's message, while field problems go to the field reader, whose result is returned last.
 */
#include "UpdateCheckResponse.h"

#include "api/JsonFields.h"

#include <QJsonDocument>

std::optional<UpdateCheckResponse> UpdateCheckResponse::decode(const QByteArray& body, QString* problem)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *problem = parseError.errorString();
        return std::nullopt;
    }
    UpdateCheckResponse response;
    // A root that is not an object, such as an array, is passed on as a null value.
    JsonFields fields(document.isObject() ? QJsonValue(document.object()) : QJsonValue(),
                      QStringLiteral("UpdateCheckResponse"));
    fields.required(QStringLiteral("code"), response.code);
    fields.required(QStringLiteral("msg"), response.msg);
    if (const auto data = fields.requiredValue(QStringLiteral("data"))) {
        // A problem inside the nested data fails the outer response too.
        QString dataProblem;
        if (auto decoded = UpdateData::fromJson(*data, &dataProblem))
            response.data = *decoded;
        else
            fields.fail(dataProblem);
    }
    return fields.result(response, problem);
}
