#pragma once

#include "api/User.h"
#include "util/SettingsManager.h"

#include <QMutex>

#include <optional>

// The login state. The settings store is its only source: "/user/jwt" (the bearer token, kept
// in the secret store), "/user/phone", "/user/name" and "/user/id". Beside the keys it caches
// the last current-user record a caller fetched. All members may be called from any thread;
// logout() is a sequence of single store calls, not one atomic change.
class UserManager {
public:
    static inline const QString TokenKey = SettingsManager::LoginTokenKey;
    static inline const QString PhoneKey = QStringLiteral("/user/phone");
    static inline const QString NameKey = QStringLiteral("/user/name");
    static inline const QString IdKey = QStringLiteral("/user/id");

    static UserManager& shared();

    // True when the store holds a text under the token key and one under the phone key; an
    // empty text counts as present.
    static bool isLoggedIn();

    // Drops the cached user, then removes the phone, name, id and token keys in that order.
    // False, with an ERROR line, when the secret store refused to remove the token: the user is
    // signed out all the same, and the removal is tried again until it succeeds (SettingsStore).
    bool logout();

    // The text under the token key, or none.
    std::optional<QString> token() const;

    std::optional<User> userInfoV2() const;
    void setUserInfoV2(std::optional<User> user);

private:
    UserManager() = default;

    mutable QMutex m_mutex; // guards m_userInfoV2
    std::optional<User> m_userInfoV2;
};
