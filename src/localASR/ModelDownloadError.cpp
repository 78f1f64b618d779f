/*
 * Builds the errors of a model download under one Domain: two append the caller's text to a fixed
 * message, and downloadInProgress() needs no detail.
 */
#include "ModelDownloadError.h"

namespace ModelDownloadError {

Error invalidURL(const QString& address)
{
    return Error{.domain = Domain, .code = int(Code::InvalidURL), .description = QStringLiteral("无效的下载地址: ") + address};
}

Error downloadFailed(const QString& detail)
{
    return Error{.domain = Domain, .code = int(Code::DownloadFailed), .description = QStringLiteral("下载失败: ") + detail};
}

Error downloadInProgress()
{
    return Error{.domain = Domain, .code = int(Code::DownloadInProgress), .description = QStringLiteral("已有下载任务正在进行")};
}

} // namespace ModelDownloadError
