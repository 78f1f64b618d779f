#pragma once

#include "api/APIResponse.h"
#include "base/Error.h"

#include <functional>

// The error objects of a server service, in three kinds, each with the service's domain prefix:
//   time-out  "<prefix>TimeoutErrorDomain", -1001, the service's time-out text, failure reason
//             "网络连接超时", recovery suggestion "请检查网络连接并重试";
//   network   "<prefix>NetworkErrorDomain", -1, network prefix + the failure's description (the
//             description alone for what the user mends on this machine: a malformed
//             config.json, a refused certificate of CertificateTrouble);
//   server    "<prefix>ErrorDomain", the envelope's code, server prefix + (msg or "Unknown error"),
//             and "APIErrorCode" = the code.
// Where the reply had an HTTP status, each kind keeps it under APIClient::HTTPStatusCodeKey; a
// network error made from the server's error record keeps the record's code as "APIErrorCode".
// A network error of a refused certificate the user can mend keeps its CertificateTrouble kind.
// A server error made from an envelope keeps the envelope's msg, when it has one, under
// ServerMessageKey.
class ServiceErrors {
public:
    static constexpr const char* APIErrorCodeKey = "APIErrorCode";
    // The server's own message of a server error, as it sent it.
    static constexpr const char* ServerMessageKey = "APIErrorMessage";

    struct Texts {
        QString prefix;
        QString timeout;
        QString networkPrefix;
        QString serverPrefix;
    };

    explicit ServiceErrors(Texts texts);
    // The texts the authentication, file-recognition and hot-word services share.
    static ServiceErrors standard(const QString& prefix);

    // A failure of the client: time-out for URLError::TimedOut, network for anything else.
    Error clientFailure(const Error& failure) const;
    Error server(const QString& message, qint64 code) const;
    Error server(const Envelope& envelope) const;
    // Whether the error is this service's server error.
    bool isServer(const Error& error) const;

    // A client completion for a reply with the given payload: the client's failure becomes a
    // time-out or network error, a non-zero code a server error, and a success envelope goes
    // to judge, whose Result<T> is the outcome.
    template <typename Payload, typename T, typename Judge>
    std::function<void(Result<APIResponse<Payload>>)> judging(std::function<void(Result<T>)> completion, Judge judge) const
    {
        return [errors = *this, completion = std::move(completion), judge](Result<APIResponse<Payload>> result) {
            if (!result.ok())
                return completion(errors.clientFailure(result.error()));
            if (result.value().code != 0)
                return completion(errors.server(result.value()));
            completion(judge(result.value()));
        };
    }

    enum class ClientFailure { Mapped, Unchanged };
    // A reply of a service that logs its failures: the client's failure is logged as
    // "<tag> 网络请求失败: …" and mapped (or passed on unchanged), a failure envelope is logged as
    // "<tag> <apiLabel>…" and becomes a server error, or stays the envelope's own error for code 0.
    template <typename Payload>
    Result<Payload> judgeLogged(const Result<APIResponse<Payload>>& result, const QString& tag, const QString& apiLabel,
                                ClientFailure clientFailureMode = ClientFailure::Mapped) const
    {
        if (!result.ok()) {
            logFailure(tag + QStringLiteral(" 网络请求失败: "), result.error());
            return clientFailureMode == ClientFailure::Mapped ? clientFailure(result.error()) : result.error();
        }
        Result<Payload> payload = result.value().toResult();
        if (payload.ok())
            return payload;
        logFailure(tag + QLatin1Char(' ') + apiLabel, payload.error());
        return result.value().code != 0 ? server(result.value()) : payload.error();
    }

private:
    Error mappedClientFailure(const Error& failure) const;
    static void logFailure(const QString& label, const Error& error);

    Texts m_texts;
};
