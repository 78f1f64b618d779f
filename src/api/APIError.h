#pragma once

#include "base/Error.h"

// The API client's own failures: the address does not parse or may not be sent (nothing was
// sent), or the reply's HTTP status says the request failed while its body says success.
namespace APIError {

inline const QString Domain = QStringLiteral("APIError");

enum Code : int { InvalidURL = 1, FailureStatus = 2 };

Error invalidURL();
Error failureStatus(int httpStatus);

inline bool is(const Error& error, Code code)
{
    return error.domain == Domain && error.code == code;
}

} // namespace APIError
