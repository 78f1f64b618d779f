/*
 * Sends a spoken instruction, with optional source text and app details, to the assistant API and
 * hands the answer to a callback. processWithAudioInstruction() logs the call, then either
 * schedules a made-up answer or passes an AssistantAPIRequest to the shared APIClient, whose
 * outcome is judged by one ServiceErrors object before the caller sees it. The log lines written
 * here give lengths or sizes in place of the source text, the answer and the audio.
 */
#include "AIAssistantService.h"

#include "api/APIClient.h"
#include "api/AssistantAPIRequest.h"
#include "api/MultipartFormBody.h"
#include "api/NilText.h"
#include "api/ServiceErrors.h"
#include "base/Dispatch.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QUuid>

namespace {

const QString kMockModeKey = QStringLiteral("/vorlin/ai_assistant/mock_mode");
const QString kMockInstruction = QStringLiteral("模拟语音指令");
constexpr std::chrono::milliseconds kMockDelay{500};

// Built once at first use, which C++ makes thread-safe, and then kept until exit, so the reply
// callback may use it from the network thread.
const ServiceErrors& errors()
{
    static const ServiceErrors instance(ServiceErrors::Texts{
        .prefix = QStringLiteral("AIAssistantService"),
        .timeout = QStringLiteral("AI 助手请求超时"),
        .networkPrefix = QStringLiteral("AI 助手网络请求失败: "),
        .serverPrefix = QStringLiteral("AI 助手服务错误: "),
    });
    return instance;
}

// Sets the text in both cases, which the mock branch relies on when it dereferences it. With
// source text the answer repeats that text; without it the answer mentions only the instruction.
RecognizeAudioAssistantResponse mockAnswer(const std::optional<QString>& sourceText)
{
    RecognizeAudioAssistantResponse answer;
    const QString quoted = QLatin1Char('"') + kMockInstruction + QLatin1Char('"');
    answer.text = sourceText ? QStringLiteral("处理结果：") + *sourceText + QStringLiteral("（已根据") + quoted + QStringLiteral("处理）")
                             : QStringLiteral("根据") + quoted + QStringLiteral("生成的内容（mock）");
    answer.message = QStringLiteral("mock success");
    answer.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return answer;
}

} // namespace

// The service has no data members, so calls made through the one instance share no state here.
AIAssistantService& AIAssistantService::shared()
{
    static AIAssistantService service;
    return service;
}

std::shared_ptr<NetworkTask> AIAssistantService::processWithAudioInstruction(
    const QByteArray& audioData, const QString& fileType, const std::optional<QString>& sourceText,
    const std::optional<QString>& appID, const std::optional<QString>& appName, const std::optional<QString>& outLanguage,
    std::optional<bool> overOver, std::function<void(Result<RecognizeAudioAssistantResponse>)> completion) const
{
    VLOG_INFO(QStringLiteral("[AIAssistant] processWithAudioInstruction called:"));
    VLOG_INFO(QStringLiteral("[AIAssistant] - fileType: ") + fileType);
    VLOG_INFO(QStringLiteral("[AIAssistant] - appID: ") + orNil(appID));
    VLOG_INFO(QStringLiteral("[AIAssistant] - appName: ") + orNil(appName));
    VLOG_INFO(QStringLiteral("[AIAssistant] - outLanguage: ") + orNil(outLanguage));
    VLOG_INFO(QStringLiteral("[AIAssistant] - version: v2"));
    VLOG_INFO(QStringLiteral("[AIAssistant] - overOver: ") + orNil(MultipartFormBody::flag(overOver)));
    VLOG_INFO(QStringLiteral("[AIAssistant] - sourceText: ") + (sourceText ? LogText::length(*sourceText) : QStringLiteral("nil")));
    VLOG_INFO(QStringLiteral("[AIAssistant] - audioData size: %1 bytes").arg(audioData.size()));

    // Read at every call, so a change counts from the next call on. The comparison is exact:
    // "TRUE" or "1" does not turn the mode on.
    if (SettingsManager::defaults().string(kMockModeKey) == QStringLiteral("true")) {
        VLOG_INFO(QStringLiteral("[AIAssistant] 使用 Mock 模式"));
        // The source text is copied because the caller's reference may be gone when the timer
        // fires. The completion is moved away, so nothing after this may use it; the return below
        // keeps the real request from being reached.
        Dispatch::mainAfter(kMockDelay, [sourceText, completion = std::move(completion)] {
            RecognizeAudioAssistantResponse answer = mockAnswer(sourceText);
            VLOG_INFO(QStringLiteral("[AIAssistant] Mock 返回: ") + LogText::length(*answer.text));
            completion(std::move(answer));
        });
        return nullptr;
    }

    // The system type and the version are fixed, and the rest comes from the caller. The boundary
    // is asked for anew for each request, since the text that separates the parts must also be the
    // one the Content-Type header names.
    const AssistantAPIRequest request{
        .assistantRequest = {.fileType = fileType,
                             .appID = appID,
                             .appName = appName,
                             .osType = QStringLiteral("macos"),
                             .outLanguage = outLanguage,
                             .version = QStringLiteral("v2"),
                             .overOver = overOver,
                             .sourceText = sourceText,
                             .audioData = audioData},
        .boundary = MultipartFormBody::newBoundary(),
    };
    // The callback keeps only the completion, so it does not depend on the caller's arguments
    // still being there when the reply arrives.
    return APIClient::shared()->send(
        request, [completion = std::move(completion)](Result<APIResponse<RecognizeAudioAssistantResponse>> result) {
            Result<RecognizeAudioAssistantResponse> answer =
                errors().judgeLogged(result, QStringLiteral("[AIAssistant]"), QStringLiteral("API 错误: "));
            if (answer.ok()) {
                VLOG_INFO(QStringLiteral("[AIAssistant] AI 处理成功"));
                // A successful answer may still carry no text, so it is tested before its length
                // is logged.
                if (answer.value().text)
                    VLOG_INFO(QStringLiteral("[AIAssistant] - result: ") + LogText::length(*answer.value().text));
            }
            // The move has to come last, because the logging above still reads the answer.
            completion(std::move(answer));
        });
}
