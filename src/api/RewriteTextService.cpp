/*
 * Sends a text to the rewrite endpoint and turns the reply into one answer for the caller. The
 * text is checked and encoded first, then packed into a request for the shared client. The
 * client's callback lets the ServiceErrors object sort the reply into a payload or an error and
 * passes that on. A text that cannot be encoded ends the call before the client is involved.
 */
#include "RewriteTextService.h"

#include "api/APIClient.h"
#include "api/NilText.h"
#include "api/RewriteTextAPIRequest.h"
#include "api/ServiceErrors.h"
#include "util/LogText.h"
#include "util/Logger.h"

namespace {

const QString kDomain = QStringLiteral("RewriteTextService");

// Built on the first call and shared by later ones. C++ makes the initialisation of a local static
// thread-safe, which matters because replies are judged on the network thread.
const ServiceErrors& errors()
{
    static const ServiceErrors instance(ServiceErrors::Texts{
        .prefix = kDomain,
        .timeout = QStringLiteral("智能优化请求超时"),
        .networkPrefix = QStringLiteral("智能优化网络请求失败: "),
        .serverPrefix = QStringLiteral("智能优化API错误: "),
    });
    return instance;
}

// UTF-8 without replacing anything: a lone surrogate has no encoding.
std::optional<QByteArray> strictUtf8(const QString& text)
{
    // toUtf8 would put a replacement character in place of a lone surrogate, so the text is
    // checked before it is converted.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a pair, and both units are passed: for
        // U+1F600, stored as D83D DE00, i moves on by two. A high one at the end of the text, or a
        // low one without its partner, falls to the next branch.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    return text.toUtf8();
}

} // namespace

std::shared_ptr<NetworkTask> RewriteTextService::rewriteText(const QString& text, const std::optional<QString>& appID,
                                                             const std::optional<QString>& appName,
                                                             const std::optional<QString>& osType,
                                                             std::function<void(Result<RewriteTextResponse>)> completion) const
{
    const std::optional<QByteArray> bytes = strictUtf8(text);
    if (!bytes) {
        completion(Error{.domain = kDomain + QStringLiteral("ErrorDomain"), .code = -1, .description = QStringLiteral("文本编码失败")});
        return nullptr;
    }
    const QString base64Text = QString::fromLatin1(bytes->toBase64());
    VLOG_INFO(QStringLiteral("[RewriteText] rewriteText called with parameters:"));
    VLOG_INFO(QStringLiteral("[RewriteText] - text: ") + LogText::length(text));
    // Base64 hides nothing, so it too is logged by its length.
    VLOG_INFO(QStringLiteral("[RewriteText] - base64Text length: %1").arg(base64Text.size()));
    VLOG_INFO(QStringLiteral("[RewriteText] - appID: ") + orNil(appID));
    VLOG_INFO(QStringLiteral("[RewriteText] - appName: ") + orNil(appName));
    VLOG_INFO(QStringLiteral("[RewriteText] - osType: ") + orNil(osType));

    const RewriteTextAPIRequest request{
        .rewriteRequest = {.base64Text = base64Text, .appID = appID, .appName = appName, .osType = osType}};
    return APIClient::shared()->send(request, [completion = std::move(completion)](Result<APIResponse<RewriteTextResponse>> result) {
        Result<RewriteTextResponse> answer = errors().judgeLogged(result, QStringLiteral("[RewriteText]"), QStringLiteral("API错误: "));
        // A success may still lack a text; the log line then measures an empty string, while the
        // caller gets the payload as it came.
        if (answer.ok())
            VLOG_INFO(QStringLiteral("[RewriteText] 智能优化成功: ") + LogText::length(answer.value().text.value_or(QString())));
        completion(std::move(answer));
    });
}
