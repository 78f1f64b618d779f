/*
 * Builds the POST for a translation from whichever fields are present; with none set, the body is
 * an empty object.
 */
#include "TranslationAPIRequest.h"

APIRequest TranslationAPIRequest::build() const
{
    const TranslationReq& r = translationRequest;
    QJsonObject body;
    APIRequest::insertPresent(body, QStringLiteral("text"), r.text);
    APIRequest::insertPresent(body, QStringLiteral("os_type"), r.os_type);
    APIRequest::insertPresent(body, QStringLiteral("source_language"), r.source_language);
    APIRequest::insertPresent(body, QStringLiteral("target_language"), r.target_language);
    // Only "text" is named as private, so a further field with the user's own words would have to
    // be added to that list.
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("translation/translate")),
        .method = QStringLiteral("POST"),
        .headers = APIRequest::jsonContentType(),
        .parameters = body,
        .privateMembers = {QStringLiteral("text")},
    };
}
