#pragma once

#include "api/NetworkSession.h"
#include "api/RecognizeAudioFileResponse.h"
#include "base/Result.h"

#include <functional>
#include <memory>

// File recognition and the report of each typed input. Completions run on the network thread,
// or synchronously when nothing could be sent; each runs exactly once.
class QASRService {
public:
    static QASRService& shared();

    // Uploads one recording; returns the transfer (the caller may cancel it), or null when
    // nothing was sent. Failures are the "QASRService" error objects of ServiceErrors, or the
    // envelope's own error for a success without a usable payload.
    std::shared_ptr<NetworkTask> recognizeAudioFile(const QString& fileType, const std::optional<QString>& appID,
                                                    const std::optional<QString>& appName,
                                                    const std::optional<QString>& osType,
                                                    const std::optional<QString>& outLanguage, bool overOver,
                                                    bool enableCustomPrompt, const QByteArray& audioData,
                                                    std::function<void(Result<RecognizeAudioFileResponse>)> completion) const;

    // The server's verdict (true without a Boolean payload). A client failure arrives unchanged; a
    // non-zero code, or an HTTP status outside 2xx, as a "QASRServiceErrorDomain" error.
    void updateRecognizeRecord(const std::optional<QString>& id, const std::optional<QString>& appID,
                               const std::optional<QString>& appName, const std::optional<QString>& textInputMethod,
                               const std::optional<QString>& osType, const std::optional<QString>& modelName,
                               std::optional<qint64> wordsCount, std::function<void(Result<bool>)> completion) const;

private:
    QASRService() = default;
};
