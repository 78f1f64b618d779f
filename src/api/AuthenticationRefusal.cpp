/*
 * Looks for 401 or 403 in the server code of a ServerError, then in two userInfo entries; a
 * missing entry is an invalid QVariant, whose failed conversion counts as no refusal.
 */
#include "AuthenticationRefusal.h"

#include "api/APIClient.h"
#include "api/APIResponseError.h"
#include "api/ServiceErrors.h"

namespace {

bool isRefusalCode(qint64 code)
{
    return code == 401 || code == 403;
}

bool isRefusalCode(const QVariant& code)
{
    bool ok = false;
    const qint64 value = code.toLongLong(&ok);
    return ok && isRefusalCode(value);
}

} // namespace

bool isAuthenticationRefusal(const Error& error)
{
    if (APIResponseError::is(error, APIResponseError::ServerError) && isRefusalCode(APIResponseError::serverCode(error)))
        return true;
    return isRefusalCode(error.userInfo.value(ServiceErrors::APIErrorCodeKey))
        || isRefusalCode(error.userInfo.value(APIClient::HTTPStatusCodeKey));
}
