#pragma once

#include "base/Error.h"

// Transport failures of a transfer, with the codes the services tell apart (a time-out from a
// cancellation from any other failure).
namespace URLError {

inline const QString Domain = QStringLiteral("URLErrorDomain");

enum Code : int {
    Unknown = -1,
    Cancelled = -999,
    TimedOut = -1001,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    NotConnectedToInternet = -1009,
    SecureConnectionFailed = -1200,
    // A refused certificate the user can mend (CertificateTrouble): the clock, the trust store.
    ServerCertificateHasBadDate = -1201,
    ServerCertificateHasUnknownRoot = -1203,
};

inline Error make(Code code, const QString& description)
{
    return Error{.domain = Domain, .code = code, .description = description};
}

inline bool is(const Error& error, Code code)
{
    return error.domain == Domain && error.code == code;
}

} // namespace URLError
