#pragma once

#include "api/JsonPayload.h"

#include <QString>
#include <QStringList>

#include <optional>

// The signed-in user's profile as "auth/mev2" returns it. Every field is optional; a present
// value of the wrong type makes the whole record undecodable (a numeric "id" included).
struct User {
    // The user's invitation code and count.
    struct Invite {
        std::optional<QString> code;            // "code"
        std::optional<quint64> totalInvites;    // "total_invites"

        bool operator==(const Invite&) const = default;
    };

    std::optional<QString> id;                  // "id"
    std::optional<QString> firstName;           // "first_name"
    std::optional<QString> lastName;            // "last_name"
    std::optional<QString> nickname;            // "nick"
    std::optional<QString> bio;                 // "bio"
    std::optional<QString> avatar;              // "avatar"
    std::optional<QString> phone;               // "phone"
    std::optional<QString> email;               // "email"
    std::optional<QString> createdAt;           // "created_at", the server's text
    std::optional<QString> lastLogin;           // "last_login", the server's text
    std::optional<QStringList> urls;            // "urls"
    std::optional<quint64> generatewords_total; // "generate_words_total"
    std::optional<Invite> invite;               // "invite"

    static QString typeName() { return QStringLiteral("User"); }
    static std::optional<User> fromJson(const JsonNode& node, QString* problem);

    bool operator==(const User&) const = default;
};
