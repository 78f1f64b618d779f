#pragma once

#include "api/APIResponse.h"
#include "platform/Error.h"

// The error objects of a server service, in three kinds, each with the service's domain prefix:
//   time-out  "<prefix>TimeoutErrorDomain", -1001, the service's time-out text, failure reason
//             "网络连接超时", recovery suggestion "请检查网络连接并重试";
//   network   "<prefix>NetworkErrorDomain", -1, network prefix + the failure's description;
//   server    "<prefix>ErrorDomain", the envelope's code, server prefix + (msg or "Unknown error"),
//             and "APIErrorCode" = the code.
class ServiceErrors {
public:
    static constexpr const char* APIErrorCodeKey = "APIErrorCode";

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
    Error server(const Envelope& envelope) const { return server(envelope.failureMessage(), envelope.code); }

private:
    Texts m_texts;
};
