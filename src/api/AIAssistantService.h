#pragma once

#include "api/NetworkSession.h"
#include "api/RecognizeAudioAssistantResponse.h"
#include "base/Result.h"

#include <functional>
#include <memory>

// The assistant mode: a spoken instruction and the selected text go to the server, which answers
// with the text to type. With "/vorlin/ai_assistant/mock_mode" set to the text "true" nothing is
// sent and a made-up answer arrives on the main thread 0.5 s later.
//
// A real request completes on the network thread, or synchronously when nothing could be sent;
// every completion runs exactly once. Failures are the "AIAssistantService" error objects, or the
// envelope's own error for a success without a usable payload.
class AIAssistantService {
public:
    static AIAssistantService& shared();

    // Returns the transfer, or null in mock mode and when nothing was sent.
    std::shared_ptr<NetworkTask> processWithAudioInstruction(
        const QByteArray& audioData, const QString& fileType, const std::optional<QString>& sourceText,
        const std::optional<QString>& appID, const std::optional<QString>& appName,
        const std::optional<QString>& outLanguage, std::optional<bool> overOver,
        std::function<void(Result<RecognizeAudioAssistantResponse>)> completion) const;

private:
    AIAssistantService() = default;
};
