/*
 * Uploads recordings for recognition and reports typed input, both through the shared APIClient,
 * and hands each outcome to the caller's completion as a Result. Each method copies its arguments
 * into a request struct and sends that with a callback. The upload leaves the sorting of failures
 * to the ServiceErrors wrapper, while the report sorts them in its own callback. The only state
 * shared between calls is the error table, created on first use.
 */
#include "QASRService.h"

#include "api/APIClient.h"
#include "api/MultipartFormBody.h"
#include "api/NilText.h"
#include "api/QASRRequests.h"
#include "api/ServiceErrors.h"
#include "util/LogText.h"
#include "util/Logger.h"

namespace {

// A function-local static is initialised once even when several threads arrive together, which
// matters because the report's callback can reach this from the network thread.
const ServiceErrors& errors()
{
    static const ServiceErrors instance = ServiceErrors::standard(QStringLiteral("QASRService"));
    return instance;
}

} // namespace

QASRService& QASRService::shared()
{
    static QASRService service;
    return service;
}

std::shared_ptr<NetworkTask> QASRService::recognizeAudioFile(
    const QString& fileType, const std::optional<QString>& appID, const std::optional<QString>& appName,
    const std::optional<QString>& osType, const std::optional<QString>& outLanguage, bool overOver,
    bool enableCustomPrompt, const QByteArray& audioData,
    std::function<void(Result<RecognizeAudioFileResponse>)> completion) const
{
    // One constant feeds both the log line and the form field, so the log can't disagree with what
    // is sent.
    const QString version = QStringLiteral("v2");
    VLOG_INFO(QStringLiteral("[QASR] recognizeAudioFile called with parameters:"));
    VLOG_INFO(QStringLiteral("[QASR] - fileType: ") + fileType);
    VLOG_INFO(QStringLiteral("[QASR] - appID: ") + orNil(appID));
    VLOG_INFO(QStringLiteral("[QASR] - appName: ") + orNil(appName));
    VLOG_INFO(QStringLiteral("[QASR] - osType: ") + orNil(osType));
    VLOG_INFO(QStringLiteral("[QASR] - outLanguage: ") + orNil(outLanguage));
    VLOG_INFO(QStringLiteral("[QASR] - version: ") + version);
    VLOG_INFO(QStringLiteral("[QASR] - overOver: ") + LogText::boolean(overOver));
    VLOG_INFO(QStringLiteral("[QASR] - enableCustomPrompt: ") + LogText::boolean(enableCustomPrompt));

    // Designated initialisers must follow the declaration order of the struct, so reordering its
    // fields means reordering these too. The boundary is requested anew for each upload.
    const QASRRequest request{
        .recognizeRequest = {.fileType = fileType,
                             .AppID = appID,
                             .AppName = appName,
                             .OsType = osType,
                             .outLanguage = outLanguage,
                             .version = version,
                             .over_over = overOver,
                             .enableCustomPrompt = enableCustomPrompt,
                             .audioData = audioData},
        .boundary = MultipartFormBody::newBoundary(),
    };
    // The completion is moved into the wrapper, so it must not be used here afterwards; the lambda
    // supplies the step that turns a decoded response into the final Result.
    return APIClient::shared()->send(
        request, errors().judging<RecognizeAudioFileResponse>(std::move(completion), [](const auto& response) {
            return response.toResult();
        }));
}

void QASRService::updateRecognizeRecord(const std::optional<QString>& id, const std::optional<QString>& appID,
                                        const std::optional<QString>& appName,
                                        const std::optional<QString>& textInputMethod,
                                        const std::optional<QString>& osType, const std::optional<QString>& modelName,
                                        std::optional<qint64> wordsCount, std::function<void(Result<bool>)> completion) const
{
    const QASRUpdateRequest request{.updateRequest = {.id = id,
                                                      .appID = appID,
                                                      .appName = appName,
                                                      .textInputMethod = textInputMethod,
                                                      .osType = osType,
                                                      .modelName = modelName,
                                                      .wordsCount = wordsCount}};
    // The returned task is dropped, so a caller has no way to cancel a report.
    APIClient::shared()->send(request, [completion = std::move(completion)](Result<APIResponse<bool>> result) {
        // This test comes first because value() is meaningful only for a successful result. Each
        // failing branch returns, which keeps the completion to a single call.
        if (!result.ok())
            return completion(result.error());
        const APIResponse<bool>& reply = result.value();
        // The code outranks the payload: a reply with code 5 and a payload of true still ends as
        // an error, and only code 0 reaches booleanVerdict().
        if (reply.code != 0)
            return completion(errors().server(reply));
        completion(booleanVerdict(reply));
    });
}
