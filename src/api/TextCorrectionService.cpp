/*
 * Runs the operations on the server's text-correction groups and reports each outcome to the
 * caller's completion. Every reply passes through success first, which logs and delivers a client
 * failure or a non-zero code. What remains is an envelope with code 0: getGroups takes the list
 * from it, while create, update and delete share sendForVerdict, which reduces it to a Boolean.
 * The service keeps no state between calls.
 */
#include "TextCorrectionService.h"

#include "api/APIClient.h"
#include "api/TextCorrectionRequests.h"
#include "util/LogText.h"
#include "util/Logger.h"

namespace {

// The client's failure and a failure envelope, logged and passed on; otherwise the envelope.
template <typename Payload, typename T>
std::optional<APIResponse<Payload>> success(const Result<APIResponse<Payload>>& result,
                                            const std::function<void(Result<T>)>& completion)
{
    // An empty return means that the completion has already run with the error. The caller must
    // then stop, or the completion would run twice.
    if (!result.ok()) {
        VLOG_ERROR(QStringLiteral("[TextCorrection] 网络请求失败: ") + APIResponseError::textualForm(result.error()));
        completion(result.error());
        return std::nullopt;
    }
    // A reply with a failure code still arrives as an ok Result, because the transfer itself
    // worked. The code has to be checked separately and turned into an error here.
    if (result.value().code != 0) {
        const Error error = APIResponseError::serverError(result.value().failureMessage(), result.value().code);
        VLOG_ERROR(QStringLiteral("[TextCorrection] API错误: ") + APIResponseError::textualForm(error));
        completion(error);
        return std::nullopt;
    }
    return result.value();
}

// Sends a request and reports a Boolean. The callback takes an APIResponse<bool>, so R has to be a
// request whose Payload is bool.
template <typename R>
void sendForVerdict(const R& request, const QString& successLine, TextCorrectionService::Verdict completion)
{
    // The reply can arrive after this function has returned, so the callback owns its copy of
    // successLine and the moved completion.
    APIClient::shared()->send(request, [successLine, completion = std::move(completion)](Result<APIResponse<bool>> result) {
        if (auto envelope = success(result, completion)) {
            // A verdict of false is not an error: it reaches the caller as an ok Result that holds
            // false, so both ok() and the value need a look.
            const bool verdict = booleanVerdict(*envelope);
            VLOG_INFO(successLine + LogText::boolean(verdict));
            completion(verdict);
        }
    });
}

} // namespace

// The one instance is created on first use; the private constructor keeps other code from making a
// second.
TextCorrectionService& TextCorrectionService::shared()
{
    static TextCorrectionService service;
    return service;
}

void TextCorrectionService::getGroups(const QString& osType,
                                      std::function<void(Result<QList<TextCorrectionGroup>>)> completion) const
{
    VLOG_INFO(QStringLiteral("[TextCorrection] 获取分组列表，osType: ") + osType);
    APIClient::shared()->send(GetTextCorrectionGroupsRequest{.osType = osType},
                              [completion = std::move(completion)](Result<APIResponse<QList<TextCorrectionGroup>>> result) {
                                  auto envelope = success(result, completion);
                                  if (!envelope)
                                      return;
                                  // Code 0 does not settle it yet: toResult can still give an
                                  // error, which is logged and delivered as the failures in
                                  // success are.
                                  Result<QList<TextCorrectionGroup>> groups = envelope->toResult();
                                  if (groups.ok())
                                      VLOG_INFO(QStringLiteral("[TextCorrection] 获取分组列表成功，共 %1 个分组").arg(groups.value().size()));
                                  else
                                      VLOG_ERROR(QStringLiteral("[TextCorrection] API错误: ") + APIResponseError::textualForm(groups.error()));
                                  // Comes after the logging because groups must not be read once
                                  // it has been moved from.
                                  completion(std::move(groups));
                              });
}

void TextCorrectionService::createGroup(const QString& name, const QString& prompt,
                                        const QList<TextCorrectionGroupApp>& apps, const QString& osType,
                                        Verdict completion) const
{
    // The log line names the group but leaves out its prompt, which the request also marks as
    // private.
    VLOG_INFO(QStringLiteral("[TextCorrection] 创建分组: ") + name);
    sendForVerdict(CreateTextCorrectionGroupAPIRequest{.groupRequest = {.name = name, .prompt = prompt, .osType = osType, .apps = apps}},
                   QStringLiteral("[TextCorrection] 创建分组成功: "), std::move(completion));
}

void TextCorrectionService::updateGroup(const QString& groupId, const QString& name, const QString& prompt,
                                        const QList<TextCorrectionGroupApp>& apps, Verdict completion) const
{
    VLOG_INFO(QStringLiteral("[TextCorrection] 更新分组: ") + groupId);
    // Name, prompt and apps are sent together on every update, so a caller that changes only the
    // name must pass the current prompt and the full app list as well.
    sendForVerdict(UpdateTextCorrectionGroupAPIRequest{.groupId = groupId, .groupRequest = {.name = name, .prompt = prompt, .apps = apps}},
                   QStringLiteral("[TextCorrection] 更新分组成功: "), std::move(completion));
}

void TextCorrectionService::deleteGroup(const QString& groupId, Verdict completion) const
{
    VLOG_INFO(QStringLiteral("[TextCorrection] 删除分组: ") + groupId);
    sendForVerdict(DeleteTextCorrectionGroupAPIRequest{.groupId = groupId}, QStringLiteral("[TextCorrection] 删除分组成功: "),
                   std::move(completion));
}
