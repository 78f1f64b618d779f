/*
 * Sends the sign-in requests through APIClient::shared() and hands each caller a typed result.
 * Every completion is wrapped by errors().judging(), whose lambda turns the typed response into
 * that result. The client is fetched anew for each call, so one set by replaceSharedForTesting()
 * serves the calls that follow.
 */
#include "AuthService.h"

#include "api/APIClient.h"
#include "api/AuthRequests.h"
#include "api/ServiceErrors.h"

namespace {

const ServiceErrors& errors()
{
    // Built on first use; C++ initialises a local static once even when several threads arrive
    // together.
    static const ServiceErrors instance = ServiceErrors::standard(QStringLiteral("AuthService"));
    return instance;
}

} // namespace

AuthService& AuthService::shared()
{
    static AuthService service;
    return service;
}

void AuthService::sendVerificationCode(const QString& phoneNumber, std::function<void(Result<bool>)> completion) const
{
    APIClient::shared()->send(SendVerificationCodeAPIRequest{.phoneNumber = phoneNumber},
                              errors().judging<bool>(std::move(completion), [](const APIResponse<bool>& response) {
                                  // booleanVerdict() reads only the payload, not the code, so it
                                  // suits success envelopes: {"code":0} gives true,
                                  // {"code":0,"data":false} gives false.
                                  return Result<bool>(booleanVerdict(response));
                              }));
}

void AuthService::verifyCodeLogin(const QString& phoneNumber, const QString& verificationCode,
                                  const std::optional<QString>& inviteCode,
                                  std::function<void(Result<LoginResponse>)> completion) const
{
    // An empty inviteCode may be passed as it is, since build() leaves it out.
    APIClient::shared()->send(
        VerifyCodeLoginAPIRequest{.phoneNumber = phoneNumber, .verificationCode = verificationCode, .inviteCode = inviteCode},
        errors().judging<LoginResponse>(std::move(completion),
                                        [](const APIResponse<LoginResponse>& response) { return response.toResult(); }));
}

void AuthService::meV2(std::function<void(Result<User>)> completion) const
{
    // toResult() yields unknownError when a success carries no readable user, so the caller never
    // gets an empty record as a success.
    APIClient::shared()->send(MeV2APIRequest{}, errors().judging<User>(std::move(completion), [](const APIResponse<User>& response) {
        return response.toResult();
    }));
}

QString AuthService::errorMessage(const Error& error)
{
    // The server's refusal reads as the server put it; the description, with its "API错误: "
    // label, is for the log.
    if (errors().isServer(error)) {
        const QString message = error.userInfo.value(ServiceErrors::ServerMessageKey).toString();
        // Trimming serves the test only: a message of blanks gives the fallback, while " x " is
        // returned with its blanks.
        return message.trimmed().isEmpty() ? QStringLiteral("未知错误") : message;
    }
    // parsingError, unknownError and serverError carry their texts as their descriptions:
    // "数据解析错误", "未知错误", "服务器错误(<code>): <message>".
    return error.localizedDescription();
}

QString AuthService::updateCheckAddress()
{
    return APIRequest::endpoint(QStringLiteral("app/check"));
}
