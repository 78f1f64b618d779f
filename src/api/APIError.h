#pragma once

#include "base/Error.h"

// The API client's own failure: the address does not parse or may not be sent (nothing was sent).
namespace APIError {

inline const QString Domain = QStringLiteral("APIError");

enum Code : int { InvalidURL = 1 };

Error invalidURL();

inline bool is(const Error& error, Code code)
{
    return error.domain == Domain && error.code == code;
}

} // namespace APIError
