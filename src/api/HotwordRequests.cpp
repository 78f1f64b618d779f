/*
 * Builds the hot-word requests. Adding and deleting share wordRequest() and differ only in the
 * HTTP method, so a deletion sends the weight too.
 */
#include "HotwordRequests.h"

namespace {

// A hot word is the user's own vocabulary: logged by its length, in requests and in replies.
const QStringList kWordText{QStringLiteral("text")};

APIRequest wordRequest(const QString& method, const Hotword& word)
{
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("qasr/hotword")),
        .method = method,
        .headers = APIRequest::jsonContentType(),
        .parameters = QJsonObject{{QStringLiteral("text"), word.text}, {QStringLiteral("weight"), word.weight}},
        .privateMembers = kWordText,
    };
}

} // namespace

APIRequest AddHotwordAPIRequest::build() const
{
    return wordRequest(QStringLiteral("POST"), hotword);
}

APIRequest DeleteHotwordAPIRequest::build() const
{
    return wordRequest(QStringLiteral("DELETE"), hotword);
}

APIRequest HotwordListAPIRequest::build() const
{
    // Has no parameters to hide, yet names the private member: the reply carries the user's words,
    // which the log shows only by length.
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("qasr/hotwordlist")),
        .method = QStringLiteral("GET"),
        .headers = APIRequest::jsonContentType(),
        .privateMembers = kWordText,
    };
}
