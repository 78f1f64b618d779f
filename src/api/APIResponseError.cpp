/*
 * Builds the errors of a reply envelope and reads them back. serverError() stores the message and
 * code in userInfo as well as in the description, so message() and serverCode() need not take the
 * text apart.
 */
#include "APIResponseError.h"

namespace APIResponseError {

Error serverError(const QString& message, qint64 code)
{
    // The number is filled in first: it cannot contain a place marker, whereas a "%2" in message
    // would be replaced by a later arg().
    return Error{
        .domain = Domain,
        .code = ServerError,
        .description = QStringLiteral("服务器错误(%1): %2").arg(code).arg(message),
        .userInfo = {{MessageKey, message}, {ServerCodeKey, code}},
    };
}

Error parsingError()
{
    return Error{.domain = Domain, .code = ParsingError, .description = QStringLiteral("数据解析错误")};
}

Error unknownError()
{
    return Error{.domain = Domain, .code = UnknownError, .description = QStringLiteral("未知错误")};
}

QString message(const Error& error)
{
    // An error without this entry gives an empty text, and serverCode() gives 0.
    return error.userInfo.value(MessageKey).toString();
}

qint64 serverCode(const Error& error)
{
    return error.userInfo.value(ServerCodeKey).toLongLong();
}

QString textualForm(const Error& error)
{
    // Codes of other domains overlap with Kind, so the domain is checked before the switch.
    if (error.domain != Domain)
        return QStringLiteral("%1(%2): %3").arg(error.domain, QString::number(error.code), error.description);
    switch (error.code) {
    case ServerError:
        return QStringLiteral("serverError(message: \"%1\", code: %2)").arg(message(error), QString::number(serverCode(error)));
    case ParsingError:
        return QStringLiteral("parsingError");
    default:
        return QStringLiteral("unknownError");
    }
}

} // namespace APIResponseError
