/*
 * Sends one text to the translation server and hands the outcome to a callback. translateText()
 * packs its arguments into a request for the shared APIClient, and the reply passes through
 * errors(), which settles whether it counts as a translation or an error. The service holds no
 * state of its own between calls.
 */
#include "TranslationService.h"

#include "api/APIClient.h"
#include "api/TranslationAPIRequest.h"
#include "api/ServiceErrors.h"
#include "util/LogText.h"
#include "util/Logger.h"

namespace {

// Built on the first call and reused after that; the language makes this initialisation run once
// even when several threads arrive together.
const ServiceErrors& errors()
{
    static const ServiceErrors instance(ServiceErrors::Texts{
        .prefix = QStringLiteral("TranslationService"),
        .serverPrefix = QStringLiteral("翻译API错误: "),
    });
    return instance;
}

} // namespace

TranslationService& TranslationService::shared()
{
    static TranslationService service;
    return service;
}

void TranslationService::translateText(const QString& text, const QString& osType,
                                       const std::optional<QString>& sourceLanguage, const QString& targetLanguage,
                                       std::function<void(Result<std::optional<QString>>)> completion) const
{
    VLOG_INFO(QStringLiteral("[Translation] translateText called with parameters:"));
    // Only the length goes to the log, so the user's words stay out of it; the same holds for the
    // translated text below.
    VLOG_INFO(QStringLiteral("[Translation] - text: ") + LogText::length(text));
    VLOG_INFO(QStringLiteral("[Translation] - target_language: ") + targetLanguage);
    const TranslationAPIRequest request{.translationRequest = {
                                            .text = text,
                                            .os_type = osType,
                                            .source_language = sourceLanguage,
                                            .target_language = targetLanguage,
                                        }};
    // The callback is moved into the lambda, which owns it until the reply comes; nothing of the
    // caller's stack or of this object is captured.
    APIClient::shared()->send(request, [completion = std::move(completion)](Result<APIResponse<TranslationReply>> result) {
        const Result<TranslationReply> reply = errors().judgeLogged(result, QStringLiteral("[Translation]"), QStringLiteral("API错误: "),
                                                                    ServiceErrors::ClientFailure::Unchanged);
        // Returning here keeps the completion to a single call: an error or a text, not both.
        if (!reply.ok())
            return completion(reply.error());
        // The empty string stands in for the log line only; an absent text is still passed on as
        // absent.
        VLOG_INFO(QStringLiteral("[Translation] 翻译成功: ") + LogText::length(reply.value().text.value_or(QString())));
        completion(reply.value().text);
    });
}
