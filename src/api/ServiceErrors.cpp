/*
 * Builds the error objects that a service reports, using the four texts it was constructed with. A
 * failure of the client goes through mappedClientFailure, which picks the time-out or the network
 * kind, and clientFailure then adds the details worth keeping. A reply with a failure code goes
 * through the server overloads, of which the envelope one extends what the other makes. The
 * domain, made from the service's prefix, tells the kinds apart afterwards.
 */
#include "ServiceErrors.h"

#include "api/APIClient.h"
#include "api/URLError.h"
#include "util/AppConfig.h"
#include "util/CertificateTrouble.h"
#include "util/Logger.h"

ServiceErrors::ServiceErrors(Texts texts) : m_texts(std::move(texts)) {}

ServiceErrors ServiceErrors::standard(const QString& prefix)
{
    // The client waits 60 s for data before it gives up.
    return ServiceErrors(Texts{
        .prefix = prefix,
        .timeout = QStringLiteral("请求超时: 服务器响应时间超过60秒"),
        .networkPrefix = QStringLiteral("网络请求失败: "),
        .serverPrefix = QStringLiteral("API错误: "),
    });
}

Error ServiceErrors::clientFailure(const Error& failure) const
{
    // The mapped error is a new object that takes over nothing from failure.userInfo. Each detail
    // that must outlive the mapping is copied below, and one that is not copied is lost to the
    // caller.
    Error mapped = mappedClientFailure(failure);
    if (failure.userInfo.contains(APIClient::HTTPStatusCodeKey))
        mapped.userInfo.insert(APIClient::HTTPStatusCodeKey, failure.userInfo.value(APIClient::HTTPStatusCodeKey));
    if (APIResponseError::is(failure, APIResponseError::ServerError))
        mapped.userInfo.insert(APIErrorCodeKey, APIResponseError::serverCode(failure));
    // These two certificate failures also count as local trouble in mappedClientFailure, so a
    // further kind has to be added in both places.
    if (URLError::is(failure, URLError::ServerCertificateHasUnknownRoot))
        mapped.userInfo.insert(CertificateTrouble::UserInfoKey, int(CertificateTrouble::Kind::NoTrustStore));
    else if (URLError::is(failure, URLError::ServerCertificateHasBadDate))
        mapped.userInfo.insert(CertificateTrouble::UserInfoKey, int(CertificateTrouble::Kind::ClockOutsideValidity));
    return mapped;
}

Error ServiceErrors::mappedClientFailure(const Error& failure) const
{
    // Time-outs leave first, with a domain of their own, so they never get the network prefix.
    if (URLError::is(failure, URLError::TimedOut)) {
        return Error{
            .domain = m_texts.prefix + QStringLiteral("TimeoutErrorDomain"),
            .code = -1001,
            .description = m_texts.timeout,
            .userInfo = {{Error::FailureReasonKey, QStringLiteral("网络连接超时")},
                         {Error::RecoverySuggestionKey, QStringLiteral("请检查网络连接并重试")}},
        };
    }
    // What the user mends on this machine (the configuration file, the trust store, the clock)
    // is no failure of the network, and says so in its own words.
    const bool localTrouble = failure.domain == AppConfig::ErrorDomain
        || URLError::is(failure, URLError::ServerCertificateHasUnknownRoot)
        || URLError::is(failure, URLError::ServerCertificateHasBadDate);
    // With the prefix "RewriteTextService" the domain becomes
    // "RewriteTextServiceNetworkErrorDomain". A lost connection is described as the network prefix
    // plus its own text, a malformed configuration file by its own text alone.
    return Error{
        .domain = m_texts.prefix + QStringLiteral("NetworkErrorDomain"),
        .code = -1,
        .description = localTrouble ? failure.localizedDescription() : m_texts.networkPrefix + failure.localizedDescription(),
    };
}

Error ServiceErrors::server(const QString& message, qint64 code) const
{
    // userInfo keeps the code in its 64-bit form beside the int in .code.
    return Error{
        .domain = m_texts.prefix + QStringLiteral("ErrorDomain"),
        .code = static_cast<int>(code),
        .description = m_texts.serverPrefix + message,
        .userInfo = {{APIErrorCodeKey, code}},
    };
}

Error ServiceErrors::server(const Envelope& envelope) const
{
    Error error = server(envelope.failureMessage(), envelope.code);
    // Both entries below are added only when the envelope has a value, so a reader of the error
    // must allow for a missing key.
    if (envelope.msg)
        error.userInfo.insert(ServerMessageKey, *envelope.msg);
    if (envelope.httpStatus)
        error.userInfo.insert(APIClient::HTTPStatusCodeKey, *envelope.httpStatus);
    return error;
}

// The whole domain is compared, not its ending: "<prefix>NetworkErrorDomain" also ends in
// "ErrorDomain" but is no server error.
bool ServiceErrors::isServer(const Error& error) const
{
    return error.domain == m_texts.prefix + QStringLiteral("ErrorDomain");
}

void ServiceErrors::logFailure(const QString& label, const Error& error)
{
    VLOG_ERROR(label + APIResponseError::textualForm(error));
}
