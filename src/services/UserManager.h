#pragma once

#include "api/User.h"
#include "base/Result.h"
#include "util/LatestRequest.h"
#include "util/SettingsManager.h"

#include <QMutex>

#include <functional>
#include <memory>
#include <optional>

class LoginScope;

// The login state. The settings store is its only source: "/user/jwt" (the bearer token, kept
// in the secret store), "/user/phone", "/user/name" and "/user/id". Beside the keys it caches
// the last current-user record fetched (fetchUserInfo). Members may be called from any thread
// unless they say otherwise; logout() is a sequence of single store calls, not one atomic change.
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

    // Drops the cached user, then removes the phone, name, id and token keys in that order, and
    // posts "LoginClearedNotification". False, with an ERROR line, when the secret store refused
    // to remove the token: the user is signed out all the same, and the removal is tried again
    // until it succeeds (SettingsStore).
    bool logout();

    // What a fetch of the current user gave the login that is still stored; none when that login
    // is gone.
    using FetchCompletion = std::function<void(const std::optional<Result<User>>& outcome)>;

    // Fetches the current user ("auth/mev2", AuthService) with the token stored now. Once the
    // reply is on the main thread: when that token is still the stored one, a fetched record is
    // cached (unless a fetch started later has cached one already) and completion gets the
    // outcome; when the user signed out, or in as someone else, since, the reply is dropped with
    // a log line, nothing is cached and completion gets none.
    //
    // With JoinInFlight, while a fetch for the stored login is out, no other is sent: completion
    // gets that fetch's outcome with its other callers. For callers that only need a record no
    // older than their call, such as the windows that all ask at start.
    //
    // Main thread. completion runs on a later turn of the main thread, never inside the call.
    enum class Reuse { SendNew, JoinInFlight };
    void fetchUserInfo(FetchCompletion completion, Reuse reuse = Reuse::SendNew);

    // The text under the token key, or none.
    std::optional<QString> token() const;

    std::optional<User> userInfoV2() const;
    void setUserInfoV2(std::optional<User> user);

private:
    UserManager() = default;

    struct Fetch;
    void finishFetch(const std::shared_ptr<Fetch>& fetch, const Result<User>& result);

    mutable QMutex m_mutex; // guards m_userInfoV2
    std::optional<User> m_userInfoV2;
    LatestRequest m_fetches; // main thread: the latest-started fetch whose record is cached is the applied one
    std::shared_ptr<Fetch> m_latestOut; // main thread: the latest fetch sent, until its reply is handled
};
