/*
 * Reads a reply body as an error record through Envelope::parseJson(), so the envelope's depth
 * limit holds here too; a syntax or field problem gives none and its text is dropped.
 */
#include "APIErrorResponse.h"

#include "api/APIResponse.h"
#include "api/JsonFields.h"

std::optional<APIErrorResponse> APIErrorResponse::decode(const QByteArray& body)
{
    const auto document = Envelope::parseJson(body);
    if (!document.ok())
        return std::nullopt;
    APIErrorResponse record;
    JsonFields fields(document.value(), QStringLiteral("APIErrorResponse"));
    fields.required(QStringLiteral("code"), record.code);
    fields.required(QStringLiteral("message"), record.message);
    if (!fields.ok())
        return std::nullopt;
    return record;
}
