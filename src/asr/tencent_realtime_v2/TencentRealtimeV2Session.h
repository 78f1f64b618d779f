#pragma once

#include "asr/tencent_realtime_v2/TencentRealtimeV2Credentials.h"
#include "base/Result.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Builds the signed WebSocket URL of one session: the parameters, an HMAC-SHA1 signature over
// "<host>/asr/v2/<appId>?<sorted raw parameters>" and the percent-encoded query. The URL carries
// the signature: never log it. Safe to use from any thread.
class TencentRealtimeV2Session {
public:
    struct Options {
        QString host;                               // endpoint host (with ":port" for a local engine)
        std::function<qint64()> clock;              // seconds since 1970; default: the wall clock
        std::function<quint32()> nonce;             // 1000000…9999999; default: the system's random source
    };

    TencentRealtimeV2Session(TencentRealtimeV2Credentials credentials, QString engineModelType, Options options);

    // An empty hot-word value counts as none. Every call reads the clock and draws a new nonce.
    Result<QUrl, TencentRealtimeV2Error> makeSignedURL(const QString& voiceId,
                                                       const std::optional<QString>& hotwordList) const;

private:
    TencentRealtimeV2Credentials m_credentials;
    QString m_engineModelType;
    Options m_options;
};
