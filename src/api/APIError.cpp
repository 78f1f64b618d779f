/*
 * Builds the client's two errors, which APIError::is() tells apart by domain and code;
 * failureStatus() puts the status into the description.
 */
#include "APIError.h"

namespace APIError {

Error invalidURL()
{
    return Error{.domain = Domain, .code = InvalidURL, .description = QStringLiteral("无效的URL")};
}

Error failureStatus(int httpStatus)
{
    return Error{
        .domain = Domain,
        .code = FailureStatus,
        .description = QStringLiteral("服务器返回失败的状态码 %1").arg(httpStatus),
    };
}

} // namespace APIError
