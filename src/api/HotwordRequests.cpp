#include "HotwordRequests.h"

namespace {

APIRequest wordRequest(const QString& method, const Hotword& word)
{
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("qasr/hotword")),
        .method = method,
        .headers = APIRequest::jsonContentType(),
        .parameters = QJsonObject{{QStringLiteral("text"), word.text}, {QStringLiteral("weight"), word.weight}},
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
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("qasr/hotwordlist")),
        .method = QStringLiteral("GET"),
        .headers = APIRequest::jsonContentType(),
    };
}
