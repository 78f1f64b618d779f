/*
 * Talks to the server's long-audio endpoints: each public method builds a request and passes it to
 * start() with a reader, and the reader turns the raw reply into a typed result or an Error. The
 * readers check the transport first, and those that parse JSON then check the envelope's "code"
 * before they trust the record. Upload, deletion and AI processing also judge the HTTP status. No
 * callback captures the service, only copies of what it needs, so a service object may go away
 * while its request runs.
 */
#include "LongAudioService.h"

#include "api/APIRequest.h"
#include "api/APIResponse.h"
#include "api/APIResponseError.h"
#include "api/BearerToken.h"
#include "api/FileUploadBody.h"
#include "api/LogRedaction.h"
#include "api/MultipartFormBody.h"
#include "api/NetworkSession.h"
#include "api/NilText.h"
#include "api/RequestRules.h"
#include "base/JsonInteger.h"
#include "services/UserManager.h"
#include "util/DecimalText.h"
#include "util/Logger.h"
#include "util/Uuid.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Reply = std::optional<NetworkSession::Reply>;
using TransportError = std::optional<Error>;

const QString kTag = QStringLiteral("[LongAudioService] ");

// The description is stored twice, as the field and under DescriptionKey in userInfo, so both ways
// of reading the error show the same text. The code is -1 for failures found on this side,
// otherwise the envelope's code or the HTTP status.
Error serviceError(int code, const QString& description)
{
    return Error{
        .domain = LongAudioService::ErrorDomain,
        .code = code,
        .description = description,
        .userInfo = {{Error::DescriptionKey, description}},
    };
}

Error invalidURL()
{
    return serviceError(-1, QStringLiteral("无效的URL"));
}

Error noData()
{
    return serviceError(-1, QStringLiteral("无响应数据"));
}

Error badFormat()
{
    return serviceError(-1, QStringLiteral("响应格式错误"));
}

// A reply without a status code counts as no success.
bool isSuccessStatus(const NetworkSession::Reply& reply)
{
    return reply.statusCode && *reply.statusCode >= 200 && *reply.statusCode < 300;
}

// A request to the address with the login token where it may travel; none when the address may
// not be sent.
std::optional<QNetworkRequest> makeRequest(const QString& address)
{
    // StrictMode makes QUrl reject a malformed address, where the default tolerant mode would try
    // to repair it and might send the request somewhere slightly different.
    const QUrl url(address, QUrl::StrictMode);
    if (!RequestRules::isSendable(url))
        return std::nullopt;
    QNetworkRequest request = RequestRules::networkRequest(url);
    // The token is optional for the request: with none stored, or with one that is withheld below,
    // the request is still sent, only without the Authorization header. The server then decides
    // what to answer.
    if (const std::optional<QString> token = UserManager::shared().token()) {
        const std::optional<QString> authorization = BearerToken::authorizationValue(*token);
        if (!authorization)
            VLOG_WARNING(kTag + QStringLiteral("登录令牌含有控制字符，不发送"));
        else if (!RequestRules::mayCarryToken(url))
            VLOG_WARNING(kTag + QStringLiteral("地址未加密，不发送登录令牌: ") + address);
        else
            request.setRawHeader("Authorization", authorization->toUtf8());
    }
    return request;
}

// The envelope's "code" when it is an integer.
std::optional<qint64> envelopeCode(const JsonNode& object)
{
    // A "code" that does not read as an integer is treated like a missing one, so it neither
    // announces a failure nor confirms an upload.
    const std::optional<JsonNode> member = object.member(QStringLiteral("code"));
    return member ? JsonInteger::read<qint64>(*member) : std::nullopt;
}

// The failure a non-zero integer "code" announces: that code with "msg", else "未知错误".
std::optional<Error> envelopeFailure(const JsonNode& object)
{
    const std::optional<qint64> code = envelopeCode(object);
    // A missing code is no failure, since some replies carry the record at the top level without
    // an envelope. For example {"code":0} and {} both pass, while {"code":40,"msg":"x"} becomes
    // error 40 with the text "x".
    if (!code || *code == 0)
        return std::nullopt;
    return serviceError(static_cast<int>(*code), JsonFields::textMember(object.value.toObject(), QStringLiteral("msg"))
                                                     .value_or(QStringLiteral("未知错误")));
}

// T must offer a static fromJson(node, &problem); the problem text it leaves behind becomes the
// decoding error's content.
template <typename T>
Result<T> decodeRecord(const JsonNode& node)
{
    QString problem;
    if (std::optional<T> record = T::fromJson(node, &problem))
        return std::move(*record);
    return Envelope::decodingError(problem);
}

// What the replies' log lines may not show: the login token, and the recording's transcript and
// what the server made of it, which the log shows by length.
LogRedaction::Rules logRules()
{
    // The rules are built anew for each log line, so the masked secret is the token stored at that
    // moment.
    return {
        .maskedKeys = {QStringLiteral("token")},
        .privateKeys = {QStringLiteral("text"), QStringLiteral("summary"), QStringLiteral("keypoints"),
                        QStringLiteral("topic"), QStringLiteral("processed_text"), QStringLiteral("keywords"),
                        QStringLiteral("todos")},
        .secrets = {UserManager::shared().token().value_or(QString())},
    };
}

// The body for the log under those rules; none when it is not UTF-8.
std::optional<QString> loggableText(const QByteArray& body)
{
    return LogRedaction::loggableBody(body, logRules());
}

QString loggableValue(const QJsonValue& value)
{
    return LogRedaction::maskedJson(value, logRules());
}

// The first count characters (code points) of the text.
QString head(const QString& text, qsizetype count)
{
    // end counts UTF-16 units while taken counts characters, so a surrogate pair is never cut in
    // half. For "a😀b" and a count of 2, end goes 0, 1, 3, and left(3) gives "a😀". A lone high
    // surrogate at the end of the text advances by 1, which keeps end within the text.
    qsizetype end = 0;
    for (qsizetype taken = 0; end < text.size() && taken < count; ++taken)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

QString textualForm(const Error& error)
{
    return APIResponseError::textualForm(error);
}

// The reply, or why none came: the transport's error (logged after the label) or no body.
Result<NetworkSession::Reply> arrived(const Reply& reply, const TransportError& error, const QString& failureLabel)
{
    // The error is looked at first, so it wins even if a reply came along with it.
    if (error) {
        VLOG_ERROR(kTag + failureLabel + error->localizedDescription());
        return *error;
    }
    if (!reply)
        return noData();
    return *reply;
}

// The body as a JSON object over the body's text (which must outlive it): else the JSON reader's
// error (handed to logReadFailure first), or "响应格式错误" for another top level.
Result<JsonNode> jsonObject(const QByteArray& body, void (*logReadFailure)(const Error&))
{
    const Result<JsonNode> parsed = Envelope::parseJson(body);
    if (!parsed.ok()) {
        logReadFailure(parsed.error());
        return parsed.error();
    }
    // An array or a bare value is valid JSON but holds no envelope to look into. This case returns
    // without calling logReadFailure.
    if (!parsed.value().value.isObject())
        return badFormat();
    return parsed.value();
}

void logUploadReadFailure(const Error& error)
{
    VLOG_ERROR(kTag + QStringLiteral("解析响应失败: ") + textualForm(error));
}

void logHistoryFailure(const Error& error)
{
    VLOG_ERROR(kTag + QStringLiteral("解析历史记录失败: ") + textualForm(error));
    VLOG_ERROR(kTag + QStringLiteral("错误详情: ") + error.localizedDescription());
}

void logDetailFailure(const Error& error)
{
    VLOG_ERROR(kTag + QStringLiteral("解析录音详情失败: ") + textualForm(error));
}

// Runs its checks from the most telling to the least: transport, JSON, envelope code, HTTP status,
// confirmation. The caller deletes the recording on success, so a new check must return an error
// in doubt, never a response.
Result<RecognizeLongAudioFileResponse> readUpload(const Reply& reply, const TransportError& error)
{
    const Result<NetworkSession::Reply> received = arrived(reply, error, QStringLiteral("识别请求失败: "));
    if (!received.ok())
        return received.error();
    const Result<JsonNode> object = jsonObject(received->body, &logUploadReadFailure);
    if (!object.ok())
        return object.error();
    // Comes before the status check so that the server's own message wins: status 500 with
    // {"code":7,"msg":"x"} gives error 7 "x", not a bare 500.
    if (std::optional<Error> failure = envelopeFailure(*object))
        return *failure;
    // A reply outside 2xx is never a success, whatever its body says: the caller would delete
    // the recording.
    if (!isSuccessStatus(*received)) {
        const int status = received->statusCode.value_or(-1);
        const Error failure = serviceError(status, QStringLiteral("上传失败，状态码: %1").arg(status));
        VLOG_ERROR(kTag + QStringLiteral("识别请求失败: ") + failure.description);
        return failure;
    }
    const QJsonObject top = object->value.toObject();
    const QJsonValue data = top.value(QStringLiteral("data"));
    // The record may sit under "data" or directly at the top level; anything but an object under
    // "data" selects the top level.
    RecognizeLongAudioFileResponse response = RecognizeLongAudioFileResponse::fromMembers(data.isObject() ? data.toObject() : top);
    // The caller deletes the only copy of the recording on a success, and a proxy or a captive
    // portal answers 2xx too: only a reply that says it took the file is one. An id of nothing
    // but blanks names no record.
    const bool accepted = envelopeCode(*object) == 0 || (response.id && !response.id->trimmed().isEmpty());
    if (!accepted) {
        const Error failure = serviceError(-1, QStringLiteral("服务器未确认收到音频"));
        VLOG_ERROR(kTag + QStringLiteral("识别请求失败: ") + failure.description);
        return failure;
    }
    // Only a reply with a "data" object logs the success; one read from the top level is returned
    // without a line.
    if (data.isObject())
        VLOG_INFO(kTag + QStringLiteral("识别成功，ID: ") + orNil(response.id));
    return response;
}

// Accepts the page either under "data" or at the top level. The log lines in between go through
// the masking rules because the body holds transcripts.
Result<LongAudioHistoryResponse> readHistory(const Reply& reply, const TransportError& error)
{
    const Result<NetworkSession::Reply> received = arrived(reply, error, QStringLiteral("获取历史记录失败: "));
    if (!received.ok())
        return received.error();
    // Masking works on the whole body and the cut comes after it, so the 500 characters are
    // counted in the masked text.
    if (const std::optional<QString> text = loggableText(received->body))
        VLOG_INFO(kTag + QStringLiteral("原始响应前500字符: ") + head(*text, 500) + QStringLiteral("..."));
    const Result<JsonNode> object = jsonObject(received->body, &logHistoryFailure);
    if (!object.ok())
        return object.error();
    VLOG_INFO(kTag + QStringLiteral("JSON结构: ") + loggableValue(object->value));
    if (std::optional<Error> failure = envelopeFailure(*object))
        return *failure;

    // The member is taken as a JsonNode, not a plain QJsonValue, because the record readers need
    // the node.
    const std::optional<JsonNode> member = object->member(QStringLiteral("data"));
    const bool dataIsObject = member && member->value.isObject();
    if (dataIsObject) {
        const QJsonValue& data = member->value;
        VLOG_INFO(kTag + QStringLiteral("data字段内容: ") + loggableValue(data));
        const QJsonValue list = data.toObject().value(QStringLiteral("list"));
        // The checks guard first(), which needs a non-empty array, and skip a first entry that is
        // not an object. They affect the log only; the decoding below judges the list itself.
        if (list.isArray() && !list.toArray().isEmpty() && list.toArray().first().isObject())
            VLOG_INFO(kTag + QStringLiteral("第一条数据原始内容: ") + loggableValue(list.toArray().first()));
    }
    // With {"data":{"list":[]}} the inner object is decoded, and with {"list":[]} the whole one. A
    // "data" that is null or an array also leads to the top level, where a missing "list" then
    // fails the page.
    Result<LongAudioHistoryResponse> page = decodeRecord<LongAudioHistoryResponse>(dataIsObject ? *member : *object);
    if (!page.ok()) {
        logHistoryFailure(page.error());
        return page;
    }
    if (dataIsObject) {
        VLOG_INFO(kTag + QStringLiteral("获取历史记录成功，数量: %1").arg(page->list.size()));
        if (!page->list.isEmpty()) {
            const LongAudioItem& first = page->list.first();
            // The three-argument arg() replaces all places in one pass, so a "%2" inside an id is
            // not taken for a placeholder, as it could be with chained calls.
            VLOG_INFO(kTag + QStringLiteral("解析后第一条: id=%1, createdAt=%2, duration=%3")
                                 .arg(first.id, first.createdAt, DecimalText::shortest(first.audioDuration)));
        }
    }
    return page;
}

// Stricter about the envelope than the history reader: the record must be an object under "data",
// and there is no fallback to the top level.
Result<LongAudioDetail> readDetail(const Reply& reply, const TransportError& error)
{
    const Result<NetworkSession::Reply> received = arrived(reply, error, QStringLiteral("获取录音详情失败: "));
    if (!received.ok())
        return received.error();
    const Result<JsonNode> object = jsonObject(received->body, &logDetailFailure);
    if (!object.ok())
        return object.error();
    if (std::optional<Error> failure = envelopeFailure(*object))
        return *failure;
    const std::optional<JsonNode> data = object->member(QStringLiteral("data"));
    if (!data || !data->value.isObject())
        return badFormat();
    Result<LongAudioDetail> detail = decodeRecord<LongAudioDetail>(*data);
    if (!detail.ok()) {
        logDetailFailure(detail.error());
        return detail;
    }
    VLOG_INFO(kTag + QStringLiteral("获取录音详情成功: ") + detail->id);
    return detail;
}

// Judges by the status alone and never looks at the body. The id serves only the log line.
Result<bool> readDeletion(const QString& id, const Reply& reply, const TransportError& error)
{
    if (error) {
        VLOG_ERROR(kTag + QStringLiteral("删除录音失败: ") + error->localizedDescription());
        return *error;
    }
    // Without a status there is nothing to judge, so this is a failure with code -1 even if a body
    // came.
    if (!reply || !reply->statusCode)
        return serviceError(-1, QStringLiteral("无效的响应"));
    const int status = *reply->statusCode;
    // Only these two count as deleted; another 2xx, such as 202, ends as an error with code 202.
    if (status == 200 || status == 204) {
        VLOG_INFO(kTag + QStringLiteral("成功删除录音: ") + id);
        return true;
    }
    VLOG_ERROR(kTag + QStringLiteral("删除失败，状态码: %1").arg(status));
    return serviceError(status, QStringLiteral("删除失败，状态码: %1").arg(status));
}

// Works out one failure from the envelope or the status first, then decodes the record, and falls
// back to a simpler reply form only when decoding fails.
Result<LongAudioAIProcessResponse> readAIProcessing(const Reply& reply, const TransportError& error)
{
    const Result<NetworkSession::Reply> received = arrived(reply, error, QStringLiteral("AI处理失败: "));
    if (!received.ok())
        return received.error();
    if (const std::optional<QString> text = loggableText(received->body))
        VLOG_INFO(kTag + QStringLiteral("AI处理响应: ") + *text);

    // A parse error is kept here and not returned at once, so that the status can speak first: a
    // 502 with an HTML page gives error 502, while a 200 with the same page ends with the parser's
    // error.
    const Result<JsonNode> parsed = Envelope::parseJson(received->body);
    // Stays empty when the body did not parse or its top level is no object, so the "success"
    // fallback below cannot apply to such a reply.
    const QJsonObject object = parsed.ok() ? parsed.value().value.toObject() : QJsonObject();
    // A refusal is not an empty result: every member of the record is optional.
    std::optional<Error> failure = parsed.ok() ? envelopeFailure(parsed.value()) : std::nullopt;
    // The envelope's failure takes precedence; the status is consulted only when the envelope
    // announced none.
    if (!failure && !isSuccessStatus(*received)) {
        const int status = received->statusCode.value_or(-1);
        failure = serviceError(status, QStringLiteral("AI处理失败，状态码: %1").arg(status));
    }
    if (failure) {
        VLOG_ERROR(kTag + QStringLiteral("AI处理失败: ") + failure->description);
        return *failure;
    }

    // The members are read from the top level of the reply, and a parse error held back above
    // enters the result here.
    Result<LongAudioAIProcessResponse> response =
        parsed.ok() ? decodeRecord<LongAudioAIProcessResponse>(parsed.value()) : parsed.error();
    if (response.ok()) {
        VLOG_INFO(kTag + QStringLiteral("AI处理成功"));
        return response;
    }
    // Reached when a known member has the wrong type. For example
    // {"success":true,"text":"a","keywords":"b"} does not read as a record because "keywords" is
    // no list, yet it yields processedText "a" and no summary. The comparison wants the JSON value
    // true; 1 or "true" does not match. Note that the text comes from "text" here, not
    // "processed_text".
    if (object.value(QStringLiteral("success")) == QJsonValue(true)) {
        return LongAudioAIProcessResponse{
            .processedText = JsonFields::textMember(object, QStringLiteral("text")),
            .summary = JsonFields::textMember(object, QStringLiteral("summary")),
        };
    }
    VLOG_ERROR(kTag + QStringLiteral("AI处理响应解析失败: ") + response.error().localizedDescription());
    return response.error();
}

// Sends the request and hands the reply to read on the network thread; without a request (no
// sendable address) completes at once with "无效的URL".
template <typename T, typename Body, typename Reader>
void start(const std::optional<QNetworkRequest>& request, const QByteArray& method, Body body,
           std::chrono::milliseconds timeout, std::function<void(Result<T>)> completion, Reader read)
{
    // This completion runs on the caller's thread before start() returns, so a caller must not
    // hold a lock that its completion takes. read is not called in this case.
    if (!request)
        return completion(invalidURL());
    // The completion runs right after read, on the same thread as read, so a caller that touches
    // the user interface has to switch threads itself. Both are moved into the callback because
    // the reply arrives after this function has returned.
    NetworkSession::shared().start(*request, method, std::move(body), timeout,
                                   [completion = std::move(completion), read = std::move(read)](
                                       Reply reply, TransportError error) { completion(read(reply, error)); });
}

// The upload's form around the file's bytes, which are read from disk on the network thread.
NetworkSession::BodyDevice uploadBody(MultipartFormBody::Framing framing, const QString& filePath)
{
    // The lambda owns copies of the framing and the path, since it runs after the public method
    // has returned. The file must therefore still exist when the network thread opens it, not just
    // when the upload is requested.
    return [framing = std::move(framing), filePath]() -> Result<std::unique_ptr<QIODevice>> {
        Result<std::unique_ptr<QIODevice>, QString> body = FileUploadBody::open(framing.beforeFile, filePath, framing.afterFile);
        if (!body.ok()) {
            VLOG_ERROR(kTag + QStringLiteral("无法读取音频文件: ") + body.error());
            // The log line keeps the exact reason; the caller gets a general text with code -1.
            return serviceError(-1, QStringLiteral("无法读取音频文件"));
        }
        // The device is held by a unique_ptr, so it can only be moved out, and its ownership
        // passes to the network session.
        return std::move(body).value();
    };
}

} // namespace

LongAudioService::LongAudioService() : LongAudioService(Options{}) {}

LongAudioService::LongAudioService(Options options) : m_options(options) {}

void LongAudioService::recognizeLongAudioFile(const QString& audioFilePath, const QString& fileType,
                                              const std::optional<QString>& qviceType,
                                              const std::optional<QString>& appID,
                                              const std::optional<QString>& appName, const QString& osType,
                                              ProgressHandler progressHandler,
                                              std::function<void(Result<RecognizeLongAudioFileResponse>)> completion) const
{
    std::optional<QNetworkRequest> request = makeRequest(APIRequest::endpoint(QStringLiteral("qasr/recognize_long")));
    NetworkSession::BodyDevice body;
    // Without a request the body stays empty and start() completes with the invalid-address error,
    // so there is no form to build.
    if (request) {
        // The same boundary must go into the header and the framing, or the server cannot find the
        // parts. A new one for each upload makes a clash with the file's bytes very unlikely.
        const QString boundary = Uuid::newText();
        request->setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8());
        // fileType is used twice, as the "file_type" field and as the framing's last argument.
        body = uploadBody(MultipartFormBody::framing(boundary,
                                                     {{QStringLiteral("file_type"), fileType},
                                                      {QStringLiteral("qvice_type"), qviceType},
                                                      {QStringLiteral("app_id"), appID},
                                                      {QStringLiteral("app_name"), appName},
                                                      {QStringLiteral("os_type"), osType}},
                                                     fileType),
                          audioFilePath);
    }
    start(request, "POST", std::move(body), m_options.timeout, std::move(completion),
          [progressHandler = std::move(progressHandler)](const Reply& reply, const TransportError& error) {
              // Progress is reported once, as 1.0, when the exchange has ended and before the
              // reply is read. It therefore comes ahead of the completion, also when the upload
              // failed, and must not be taken for success. An empty handler is allowed.
              if (progressHandler)
                  progressHandler(1.0);
              return readUpload(reply, error);
          });
}

void LongAudioService::getLongAudioHistory(qint64 page, qint64 pageSize,
                                           std::function<void(Result<LongAudioHistoryResponse>)> completion) const
{
    // Both numbers go into the path as given, without a range check: page 2 with size 20 asks for
    // "qasr/long_history/2/20".
    start(makeRequest(APIRequest::endpoint(QStringLiteral("qasr/long_history/%1/%2").arg(page).arg(pageSize))), "GET",
          std::nullopt, m_options.timeout, std::move(completion), &readHistory);
}

void LongAudioService::getLongAudioDetail(const QString& id, std::function<void(Result<LongAudioDetail>)> completion) const
{
    // The id is passed to endpoint() as an argument of its own and not joined to the path here;
    // the deletion and the AI call do the same.
    start(makeRequest(APIRequest::endpoint(QStringLiteral("qasr/long_audio/"), id)), "GET", std::nullopt,
          m_options.timeout, std::move(completion), &readDetail);
}

void LongAudioService::deleteLongAudio(const QString& id, std::function<void(Result<bool>)> completion) const
{
    // Same address as the detail request, told apart by the method alone. The lambda copies the id
    // because the caller's string may be gone when the reply comes.
    start(makeRequest(APIRequest::endpoint(QStringLiteral("qasr/long_audio/"), id)), "DELETE", std::nullopt,
          m_options.timeout, std::move(completion),
          [id](const Reply& reply, const TransportError& error) { return readDeletion(id, reply, error); });
}

void LongAudioService::processWithAI(const QString& id,
                                     std::function<void(Result<LongAudioAIProcessResponse>)> completion) const
{
    // Not const, because the content type is added afterwards, and only if the address gave a
    // request.
    std::optional<QNetworkRequest> request = makeRequest(APIRequest::endpoint(QStringLiteral("qasr/long_audio/ai/"), id));
    if (request)
        request->setRawHeader("Content-Type", "application/json");
    // The call carries no body at all.
    start(request, "POST", std::nullopt, m_options.timeout, std::move(completion), &readAIProcessing);
}
