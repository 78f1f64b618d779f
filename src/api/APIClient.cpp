/*
 * Sends API requests through the shared network session and turns each reply into an Envelope or
 * an Error. send() checks the configuration and the address, gathers headers and body, logs the
 * request and starts the transfer; deliverReply() later logs and decodes what came back. Texts to
 * keep out of the reply's log lines are collected while the request is built and travel in a
 * ReplyContext. A request refused by the first checks completes synchronously and returns null.
 */
#include "APIClient.h"

#include "api/APIError.h"
#include "api/APIErrorResponse.h"
#include "api/BearerToken.h"
#include "api/LogRedaction.h"
#include "api/RequestRules.h"
#include "util/AppConfig.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QJsonDocument>
#include <QMutex>
#include <QUrl>

namespace {

const QString kAuthorization = QStringLiteral("Authorization");
// Members of a reply whose values no log line may show, however their keys were written.
const QStringList kSecretReplyKeys = {QStringLiteral("token")};

QMutex sharedMutex;
std::shared_ptr<APIClient> sharedClient; // guarded by sharedMutex

// Names are compared without case, and a repeated one is joined with a comma, as HTTP allows for
// list fields: "X-A" with 1 and then "x-a" with 2 leaves "X-A" with "1,2".
void addHeader(APIRequest::HeaderMap& fields, const QString& name, const QString& value)
{
    for (auto& field : fields) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
            field.second += QStringLiteral(",") + value;
            return;
        }
    }
    fields.append({name, value});
}

// Replaces where addHeader() joins: fields of that name are removed first, for a header that may
// hold just one value.
void setHeader(APIRequest::HeaderMap& fields, const QString& name, const QString& value)
{
    fields.removeIf([&name](const auto& field) { return field.first.compare(name, Qt::CaseInsensitive) == 0; });
    fields.append({name, value});
}

QString mapText(const APIRequest::HeaderMap& fields)
{
    QStringList entries;
    for (const auto& [name, value] : fields) {
        const bool secret = name.compare(kAuthorization, Qt::CaseInsensitive) == 0;
        // The Authorization value is replaced as a whole, whatever it held. Giving arg() both
        // texts at once fills them in one pass, so a "%2" inside a name stays as it is.
        entries.append(QStringLiteral("\"%1\": \"%2\"").arg(name, secret ? QStringLiteral("Bearer ") + LogRedaction::Mask : value));
    }
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// What the reply handler needs of its request.
struct ReplyContext {
    QString method;
    QString address;
    LogRedaction::Rules logRules; // what the reply's log lines may not show
};

// Without a status the key is left out of userInfo, so a reader can tell a transfer that got no
// status from one that did.
Error withStatus(Error error, std::optional<int> statusCode)
{
    if (statusCode)
        error.userInfo.insert(APIClient::HTTPStatusCodeKey, *statusCode);
    return error;
}

// A missing status is not a failure here; a present one is outside 200 to 299, so 304 counts as
// one.
bool isFailureStatus(std::optional<int> statusCode)
{
    return statusCode && (*statusCode < 200 || *statusCode > 299);
}

// Logs the reply and decodes it: the envelope, else the error record, else the decoding error.
void deliverReply(const ReplyContext& context, std::optional<NetworkSession::Reply> reply, std::optional<Error> error,
                  const APIClient::EnvelopeCompletion& completion)
{
    QString replyText = QStringLiteral("API响应: %1 %2").arg(context.method, context.address);
    // Read before the error is looked at, since a failed transfer may still have brought a status,
    // which then goes into the error.
    const std::optional<int> statusCode = reply ? reply->statusCode : std::nullopt;
    if (statusCode)
        replyText += QStringLiteral("\n状态码: %1").arg(*statusCode);
    if (error) {
        VLOG_ERROR(replyText + QStringLiteral("\n错误: ") + error->description);
        return completion(withStatus(*error, statusCode));
    }
    // Relies on the session delivering a reply whenever it delivers no error.
    const QByteArray& bytes = reply->body;
    // None when the body has no form fit for the log; then neither the line below nor the one for
    // a failed parse shows it.
    const std::optional<QString> loggable = LogRedaction::loggableBody(bytes, context.logRules);
    if (loggable)
        replyText += QStringLiteral("\n响应数据: ") + *loggable;
    VLOG_INFO(replyText);

    Result<Envelope> envelope = Envelope::decode(bytes);
    if (envelope.ok()) {
        // A server that failed the request did not do it, whatever its body says; an envelope
        // that says failure too is handed on, so its code and message reach the services.
        if (isFailureStatus(statusCode) && envelope.value().code == 0) {
            // For example, status 500 with code 0 ends here, while status 500 with code 7 goes on
            // to the caller as an envelope.
            VLOG_ERROR(QStringLiteral("API请求失败: 状态码 %1").arg(*statusCode));
            return completion(withStatus(APIError::failureStatus(*statusCode), statusCode));
        }
        // The completion receives nothing but the envelope, so the status and the log rules have
        // to travel inside it.
        envelope.value().httpStatus = statusCode;
        envelope.value().logRules = context.logRules;
        return completion(std::move(envelope));
    }
    VLOG_ERROR(QStringLiteral("解析响应失败: ") + envelope.error().description);
    // Tried only after the envelope has failed, so a body that would fit both counts as an
    // envelope.
    if (const auto record = APIErrorResponse::decode(bytes))
        return completion(withStatus(APIResponseError::serverError(record->message, record->code), statusCode));
    if (loggable)
        VLOG_ERROR(QStringLiteral("解析失败的JSON数据: ") + *loggable);
    completion(withStatus(envelope.error(), statusCode));
}

} // namespace

std::shared_ptr<APIClient> APIClient::shared()
{
    // Held through creation, so two threads cannot make two clients. Callers get shared ownership,
    // and a client that is replaced stays alive while someone still holds it.
    QMutexLocker lock(&sharedMutex);
    if (!sharedClient)
        sharedClient = std::make_shared<APIClient>();
    return sharedClient;
}

std::shared_ptr<APIClient> APIClient::replaceSharedForTesting(std::shared_ptr<APIClient> client)
{
    QMutexLocker lock(&sharedMutex);
    // After the swap, client holds the previous instance, which is null if none had been made.
    // Passing null makes shared() create a new client at its next call.
    std::swap(sharedClient, client);
    return client;
}

APIClient::APIClient() : APIClient(Options{}) {}

APIClient::APIClient(Options options) : m_options(options) {}

std::shared_ptr<NetworkTask> APIClient::send(const APIRequest& request, EnvelopeCompletion completion) const
{
    // A configuration file that cannot be read names no server; none is asked in its place.
    if (const std::optional<Error> problem = AppConfig::currentProblem()) {
        VLOG_ERROR(QStringLiteral("API请求失败: ") + problem->description);
        completion(*problem);
        return nullptr;
    }
    // Strict parsing leaves a malformed address invalid instead of repairing it, so it is refused
    // below.
    const QUrl url(request.url, QUrl::StrictMode);
    if (!RequestRules::isSendable(url)) {
        VLOG_ERROR(QStringLiteral("API请求失败: 无效的URL - ") + request.url);
        completion(APIError::invalidURL());
        return nullptr;
    }

    APIRequest::HeaderMap fields;
    QStringList secrets; // texts no log line may show
    QStringList words = request.privateTexts; // the user's words, which a reply may echo
    if (const auto token = SettingsManager::defaults().string(SettingsManager::LoginTokenKey)) {
        // Recorded before deciding whether the token is sent, so its text is on the hidden list in
        // either case.
        secrets.append(*token);
        const std::optional<QString> authorization = BearerToken::authorizationValue(*token);
        // In the first two cases only the token is held back; the request still goes out, without
        // this Authorization field.
        if (!authorization)
            VLOG_WARNING(QStringLiteral("[API] 登录令牌含有控制字符，不发送"));
        else if (!RequestRules::mayCarryToken(url))
            VLOG_WARNING(QStringLiteral("[API] 地址未加密，不发送登录令牌: ") + request.url);
        else
            addHeader(fields, kAuthorization, *authorization);
    }
    if (request.headers) {
        for (const auto& [name, value] : *request.headers)
            addHeader(fields, name, value);
    }
    // Written before the body is chosen, so the multipart Content-Type set below does not show in
    // this line.
    VLOG_INFO(QStringLiteral("Request Header:") + mapText(fields));

    QString logText = QStringLiteral("API请求: %1 %2").arg(request.method, request.url);
    if (request.headers)
        logText += QStringLiteral("\n请求头: ") + mapText(*request.headers);

    std::optional<QByteArray> body;
    // Multipart needs both the data and its boundary, and it wins when parameters are given too.
    // With neither kind the body stays none.
    if (request.multipartData && request.multipartFormBoundary) {
        // Replaces any Content-Type the request brought, because the server can split the body
        // only with the boundary named here.
        setHeader(fields, QStringLiteral("Content-Type"),
                  QStringLiteral("multipart/form-data; boundary=") + *request.multipartFormBoundary);
        body = *request.multipartData;
        logText += QStringLiteral("\n请求体: [multipart form data]");
    } else if (request.parameters) {
        body = QJsonDocument(*request.parameters).toJson(QJsonDocument::Compact);
        logText += QStringLiteral("\n请求参数: ")
            + LogRedaction::maskedJson(*request.parameters, {.maskedKeys = request.maskedParameters,
                                                             .privateKeys = request.privateMembers,
                                                             .secrets = secrets,
                                                             .privateTexts = words});
        // A reply may echo what the request sent.
        secrets += LogRedaction::textsUnder(*request.parameters, request.maskedParameters);
        // Both lists must be complete before the ReplyContext below copies them.
        words += LogRedaction::textsUnder(*request.parameters, request.privateMembers);
    }
    VLOG_INFO(logText);

    QNetworkRequest networkRequest = RequestRules::networkRequest(url);
    // Each name occurs once by now, joined or replaced above, so setRawHeader, which overwrites,
    // loses nothing.
    for (const auto& [name, value] : fields)
        networkRequest.setRawHeader(name.toUtf8(), value.toUtf8());

    // Holds copies, because the request is only a reference and may be gone when the reply
    // arrives.
    ReplyContext context{
        .method = request.method,
        .address = request.url,
        .logRules = {.maskedKeys = kSecretReplyKeys, .privateKeys = request.privateMembers, .secrets = secrets,
                     .privateTexts = words},
    };
    // The callback owns the context and the completion and captures neither this client nor the
    // request.
    return NetworkSession::shared().start(
        networkRequest, request.method.toUtf8(), std::move(body), m_options.timeout,
        [context = std::move(context), completion = std::move(completion)](std::optional<NetworkSession::Reply> reply,
                                                                           std::optional<Error> error) {
            deliverReply(context, std::move(reply), std::move(error), completion);
        });
}
