#pragma once

#include "base/Error.h"

// The failures read from a reply envelope: serverError(message, code) for a non-zero code or an
// error record, unknownError for a success without a usable payload. parsingError is produced by
// nothing; callers that turn errors into texts still handle it.
namespace APIResponseError {

inline const QString Domain = QStringLiteral("APIResponseError");
inline const QString MessageKey = QStringLiteral("message");
inline const QString ServerCodeKey = QStringLiteral("code");

enum Kind : int { ServerError = 1, ParsingError = 2, UnknownError = 3 };

Error serverError(const QString& message, qint64 code);
Error parsingError();
Error unknownError();

inline bool is(const Error& error, Kind kind)
{
    return error.domain == Domain && error.code == kind;
}
// Of a serverError.
QString message(const Error& error);
qint64 serverCode(const Error& error);

// The case name with its values, for log lines: serverError(message: "x", code: 500).
QString textualForm(const Error& error);

} // namespace APIResponseError
