/*
 * Decodes a user profile from JSON. One JsonFields reader goes through the record and gathers any
 * problem on the way, so the outcome is decided once, at the end; the nested invite has a reader
 * of its own whose problem is handed to the outer one.
 */
#include "User.h"

std::optional<User> User::fromJson(const JsonNode& node, QString* problem)
{
    User user;
    JsonFields fields(node, typeName());
    fields.optional(QStringLiteral("id"), user.id);
    fields.optional(QStringLiteral("first_name"), user.firstName);
    fields.optional(QStringLiteral("last_name"), user.lastName);
    fields.optional(QStringLiteral("nick"), user.nickname);
    fields.optional(QStringLiteral("bio"), user.bio);
    fields.optional(QStringLiteral("avatar"), user.avatar);
    fields.optional(QStringLiteral("phone"), user.phone);
    fields.optional(QStringLiteral("email"), user.email);
    fields.optional(QStringLiteral("created_at"), user.createdAt);
    fields.optional(QStringLiteral("last_login"), user.lastLogin);
    fields.optional(QStringLiteral("urls"), user.urls);
    fields.optional(QStringLiteral("generate_words_total"), user.generatewords_total);
    // Without an "invite" the member stays empty and the record can still decode.
    if (auto invite = fields.optionalValue(QStringLiteral("invite"))) {
        JsonFields inviteFields(*invite, QStringLiteral("User.Invite"));
        // Decoded into a local first, so a half-read invite does not reach the user. With a good
        // "code" but a text in "total_invites", inviteFields is not ok, and its problem fails the
        // whole record.
        Invite decoded;
        inviteFields.optional(QStringLiteral("code"), decoded.code);
        inviteFields.optional(QStringLiteral("total_invites"), decoded.totalInvites);
        if (inviteFields.ok())
            user.invite = decoded;
        else
            fields.fail(inviteFields.problem());
    }
    return fields.result(user, problem);
}
