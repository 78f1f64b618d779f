/*
 * Turns a rewrite request into the POST that the client sends, with the Base64 text in every body
 * and the three application fields where they hold a value.
 */
#include "RewriteTextAPIRequest.h"

APIRequest RewriteTextAPIRequest::build() const
{
    const RewriteTextRequest& r = rewriteRequest;
    QJsonObject body{{QStringLiteral("base64_text"), r.base64Text}};
    APIRequest::insertPresent(body, QStringLiteral("app_id"), r.appID);
    APIRequest::insertPresent(body, QStringLiteral("app_name"), r.appName);
    APIRequest::insertPresent(body, QStringLiteral("os_type"), r.osType);
    // The Base64 is decoded again so that the plain text itself is listed as private, beside the
    // two private member names.
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("qasr/rewrite")),
        .method = QStringLiteral("POST"),
        .headers = APIRequest::jsonContentType(),
        .parameters = body,
        .privateMembers = {QStringLiteral("base64_text"), QStringLiteral("text")},
        .privateTexts = {QString::fromUtf8(QByteArray::fromBase64(r.base64Text.toLatin1()))},
    };
}
