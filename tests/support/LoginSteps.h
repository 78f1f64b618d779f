#pragma once

#include "base/NotificationCenter.h"
#include "services/UserManager.h"
#include "util/NotificationNames.h"
#include "util/SettingsManager.h"

// The program's own steps of a sign-in and a sign-out, on the current settings store. For tests
// that link the services.
namespace LoginSteps {

// Stores the login as the sign-in sheet does, token then phone; when announced,
// "LoginSuccessNotification" follows, as the sheet posts it once it has fetched the user's record.
inline void signIn(const QString& token, bool announced = true)
{
    SettingsStore& settings = SettingsManager::defaults();
    settings.setString(UserManager::TokenKey, token);
    settings.setString(UserManager::PhoneKey, QStringLiteral("13800138000"));
    if (announced)
        NotificationCenter::defaultCenter().post(NotificationNames::LoginSuccess);
}

// Every sign-out ends in UserManager::logout(), which posts "LoginClearedNotification".
inline void signOut()
{
    UserManager::shared().logout();
}

// What may come between a request and its reply to make the reply a gone login's.
struct LoginChange {
    const char* name;
    bool signsInAgain; // as someone else, unannounced

    void happen() const
    {
        signOut();
        if (signsInAgain)
            signIn(QStringLiteral("token-other"), false);
    }
};
inline const LoginChange kLoginChanges[] = {{"signed out", false}, {"signed in as someone else", true}};

} // namespace LoginSteps
