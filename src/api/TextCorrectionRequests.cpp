#include "TextCorrectionRequests.h"

namespace {

const QString kGroups = QStringLiteral("textcorrection/groups");
const QString kGroup = QStringLiteral("textcorrection/groups/");

} // namespace

APIRequest GetTextCorrectionGroupsRequest::build() const
{
    return APIRequest{.url = APIRequest::endpoint(kGroup, osType), .method = QStringLiteral("GET")};
}

APIRequest CreateTextCorrectionGroupAPIRequest::build() const
{
    return APIRequest{
        .url = APIRequest::endpoint(kGroups),
        .method = QStringLiteral("POST"),
        .headers = APIRequest::jsonContentType(),
        .parameters = QJsonObject{{QStringLiteral("name"), groupRequest.name},
                                  {QStringLiteral("prompt"), groupRequest.prompt},
                                  {QStringLiteral("os_type"), groupRequest.osType},
                                  {QStringLiteral("apps"), appsToJson(groupRequest.apps)}},
    };
}

APIRequest UpdateTextCorrectionGroupAPIRequest::build() const
{
    return APIRequest{
        .url = APIRequest::endpoint(kGroup, groupId),
        .method = QStringLiteral("PUT"),
        .headers = APIRequest::jsonContentType(),
        .parameters = QJsonObject{{QStringLiteral("name"), groupRequest.name},
                                  {QStringLiteral("prompt"), groupRequest.prompt},
                                  {QStringLiteral("apps"), appsToJson(groupRequest.apps)}},
    };
}

APIRequest DeleteTextCorrectionGroupAPIRequest::build() const
{
    return APIRequest{.url = APIRequest::endpoint(kGroup, groupId), .method = QStringLiteral("DELETE")};
}
