/*
 * Builds the requests that list, create, update and delete text-correction groups. Each build
 * depends on nothing but the fields of its struct and the constants below, and sends nothing
 * itself. Where a prompt can occur in the body or the reply, it is named as a private member.
 */
#include "TextCorrectionRequests.h"

namespace {

const QString kGroups = QStringLiteral("textcorrection/groups");
// Ends in a slash because one more segment follows: the OS type for the list, the group id for an
// update or a delete.
const QString kGroup = QStringLiteral("textcorrection/groups/");
// A group's prompt is the user's own writing: the log shows its length.
const QStringList kPrompt = {QStringLiteral("prompt")};

} // namespace

APIRequest GetTextCorrectionGroupsRequest::build() const
{
    // The request has no body; "prompt" is named for the sake of the groups in the reply.
    return APIRequest{.url = APIRequest::endpoint(kGroup, osType), .method = QStringLiteral("GET"), .privateMembers = kPrompt};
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
        .privateMembers = kPrompt,
    };
}

APIRequest UpdateTextCorrectionGroupAPIRequest::build() const
{
    // Unlike a create, the body has no "os_type", and the id travels in the path alone.
    return APIRequest{
        .url = APIRequest::endpoint(kGroup, groupId),
        .method = QStringLiteral("PUT"),
        .headers = APIRequest::jsonContentType(),
        .parameters = QJsonObject{{QStringLiteral("name"), groupRequest.name},
                                  {QStringLiteral("prompt"), groupRequest.prompt},
                                  {QStringLiteral("apps"), appsToJson(groupRequest.apps)}},
        .privateMembers = kPrompt,
    };
}

APIRequest DeleteTextCorrectionGroupAPIRequest::build() const
{
    return APIRequest{.url = APIRequest::endpoint(kGroup, groupId), .method = QStringLiteral("DELETE")};
}
