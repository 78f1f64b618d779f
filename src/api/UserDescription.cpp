/*
 * Builds the one-line log text of a user from the id and the masked phone number.
 */
#include "UserDescription.h"

#include "util/PhoneMask.h"

namespace {

// Quotes tell the cases apart: an absent value gives nil, an empty one gives a bare pair of
// quotes.
QString optionalText(const std::optional<QString>& text)
{
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("nil");
}

} // namespace

// Joined, not filled in: a field may hold "%1".
QString describeUser(const User& user)
{
    const std::optional<QString> phone = user.phone ? std::optional(maskedPhoneNumber(*user.phone)) : std::nullopt;
    return QStringLiteral("User(id: ") + optionalText(user.id) + QStringLiteral(", phone: ") + optionalText(phone)
        + QLatin1Char(')');
}
