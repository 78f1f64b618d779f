/*
 * Holds the three account values in trimmed form and checks them before they are used for signing.
 * problem() finds the first value that is empty or out of form, and validate() turns that finding
 * into a configuration error with the setting's name in front. Both leave the values as they are,
 * so they can be called repeatedly.
 */
#include "TencentRealtimeV2Credentials.h"

#include "util/AppConfig.h"

#include <algorithm>

namespace {

bool isAsciiDigit(QChar c)
{
    // An explicit range, because QChar::isDigit() also accepts decimal digits of other scripts.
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
    // Passes through the trimming constructor, so a value pasted with a trailing line break still
    // gets through problem().
    return {config.realtimeAppId, config.realtimeSecretId, config.realtimeSecretKey};
}

std::optional<TencentRealtimeV2Credentials::Problem> TencentRealtimeV2Credentials::problem() const
{
    // The application id stands in the URL path and the secrets in the query and the HMAC key:
    // anything beyond their documented forms is a configuration mistake, caught before signing.
    struct Rule {
        Field field;
        const QString& value;
        bool (*allowed)(QChar);
        const char* form;
    };
    const Rule rules[] = {
        {Field::AppId, appId, isAsciiDigit, "只能包含数字"},
        {Field::SecretId, secretId, isAsciiLetterOrDigit, "只能包含字母和数字"},
        {Field::SecretKey, secretKey, isAsciiLetterOrDigit, "只能包含字母和数字"},
    };
    for (const Rule& rule : rules) {
        const bool empty = rule.value.isEmpty();
        // Emptiness is tested apart because std::all_of is true for an empty range. An appId of
        // "12a4" gives AppId, not empty, "只能包含数字".
        if (empty || !std::all_of(rule.value.begin(), rule.value.end(), rule.allowed))
            return Problem{.field = rule.field, .empty = empty, .form = QString::fromUtf8(rule.form)};
    }
    return std::nullopt;
}

std::optional<TencentRealtimeV2Error> TencentRealtimeV2Credentials::validate() const
{
    const std::optional<Problem> found = problem();
    if (!found)
        return std::nullopt;
    // Indexed by Field, so the order here must follow that enum.
    static const char* const names[] = {"QCloudAppID", "QCloudSecretID", "QCloudSecretKey"};
    const QString name = QLatin1String(names[int(found->field)]);
    return TencentRealtimeV2Error::invalidConfiguration(found->empty ? name + QStringLiteral(" 为空")
                                                                     : name + QLatin1Char(' ') + found->form);
}
