#include "TencentRealtimeV2Credentials.h"

#include "util/AppConfig.h"

#include <algorithm>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetterOrDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

TencentRealtimeV2Credentials::TencentRealtimeV2Credentials(const QString& appId, const QString& secretId,
                                                           const QString& secretKey)
    : appId(appId.trimmed()), secretId(secretId.trimmed()), secretKey(secretKey.trimmed())
{
}

TencentRealtimeV2Credentials TencentRealtimeV2Credentials::fromConfig(const AppConfig& config)
{
    return {config.realtimeAppId, config.realtimeSecretId, config.realtimeSecretKey};
}

std::optional<TencentRealtimeV2Error> TencentRealtimeV2Credentials::validate() const
{
    // The application id stands in the URL path and the secrets in the query and the HMAC key:
    // anything beyond their documented forms is a configuration mistake, caught before signing.
    struct Field {
        const QString& value;
        const char* name;
        bool (*allowed)(QChar);
        const char* form;
    };
    const Field fields[] = {
        {appId, "QCloudAppID", isAsciiDigit, "只能包含数字"},
        {secretId, "QCloudSecretID", isAsciiLetterOrDigit, "只能包含字母和数字"},
        {secretKey, "QCloudSecretKey", isAsciiLetterOrDigit, "只能包含字母和数字"},
    };
    for (const Field& field : fields) {
        if (field.value.isEmpty())
            return TencentRealtimeV2Error::invalidConfiguration(QLatin1String(field.name) + QStringLiteral(" 为空"));
        if (!std::all_of(field.value.begin(), field.value.end(), field.allowed))
            return TencentRealtimeV2Error::invalidConfiguration(QLatin1String(field.name) + QLatin1Char(' ')
                                                                + QString::fromUtf8(field.form));
    }
    return std::nullopt;
}
