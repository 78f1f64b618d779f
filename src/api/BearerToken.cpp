/*
 * Refuses a token with a character of Unicode category Cc (U+0000 to U+001F, U+007F to U+009F); an
 * empty token passes.
 */
#include "BearerToken.h"

#include <algorithm>

namespace BearerToken {

bool isWellFormed(const QString& token)
{
    return std::none_of(token.cbegin(), token.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<QString> authorizationValue(const QString& token)
{
    if (!isWellFormed(token))
        return std::nullopt;
    return QStringLiteral("Bearer ") + token;
}

} // namespace BearerToken
