#include "UserDescription.h"

#include <QStringList>

#include <utility>

namespace {

QString optionalText(const std::optional<QString>& text)
{
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("nil");
}

template <typename T>
QString optionalNumber(const std::optional<T>& number)
{
    return number ? QString::number(*number) : QStringLiteral("nil");
}

} // namespace

// The record's fields by name. Joined, not filled in: a field may hold "%1".
QString describeUser(const User& user)
{
    const QString urls = user.urls ? QLatin1Char('[') + user.urls->join(QStringLiteral(", ")) + QLatin1Char(']')
                                   : QStringLiteral("nil");
    const QString invite = user.invite ? QStringLiteral("Invite(code: ") + optionalText(user.invite->code)
                                             + QStringLiteral(", totalInvites: ")
                                             + optionalNumber(user.invite->totalInvites) + QLatin1Char(')')
                                       : QStringLiteral("nil");
    const std::pair<const char*, QString> fields[] = {
        {"id", optionalText(user.id)},
        {"firstName", optionalText(user.firstName)},
        {"lastName", optionalText(user.lastName)},
        {"nickname", optionalText(user.nickname)},
        {"bio", optionalText(user.bio)},
        {"avatar", optionalText(user.avatar)},
        {"phone", optionalText(user.phone)},
        {"email", optionalText(user.email)},
        {"createdAt", optionalText(user.createdAt)},
        {"lastLogin", optionalText(user.lastLogin)},
        {"urls", urls},
        {"generatewords_total", optionalNumber(user.generatewords_total)},
        {"invite", invite},
    };
    QStringList parts;
    for (const auto& [name, value] : fields)
        parts.append(QLatin1String(name) + QStringLiteral(": ") + value);
    return QStringLiteral("User(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}
