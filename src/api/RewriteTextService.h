#pragma once

#include "api/NetworkSession.h"
#include "api/RewriteTextResponse.h"
#include "base/Result.h"

#include <functional>
#include <memory>

// Sends a recognised text to the server's rewrite and hands back its answer. No state; create
// one where needed. The completion runs once: on the network thread, or synchronously when
// nothing could be sent. Failures are the "RewriteTextService" error objects ("文本编码失败" for a
// text that is not valid Unicode), or APIResponseError::unknownError for a success without a
// usable payload.
class RewriteTextService {
public:
    // Returns the transfer, or null when nothing was sent.
    std::shared_ptr<NetworkTask> rewriteText(const QString& text, const std::optional<QString>& appID,
                                             const std::optional<QString>& appName,
                                             const std::optional<QString>& osType,
                                             std::function<void(Result<RewriteTextResponse>)> completion) const;
};
