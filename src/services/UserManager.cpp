#include "UserManager.h"

#include "util/SettingsManager.h"

UserManager& UserManager::shared()
{
    static UserManager manager;
    return manager;
}

bool UserManager::isLoggedIn()
{
    const SettingsStore& store = SettingsManager::defaults();
    return store.string(TokenKey).has_value() && store.string(PhoneKey).has_value();
}

void UserManager::logout()
{
    setUserInfoV2(std::nullopt);
    SettingsStore& store = SettingsManager::defaults();
    for (const QString& key : {PhoneKey, NameKey, IdKey, TokenKey})
        store.remove(key);
}

std::optional<QString> UserManager::token() const
{
    return SettingsManager::defaults().string(TokenKey);
}

std::optional<User> UserManager::userInfoV2() const
{
    QMutexLocker lock(&m_mutex);
    return m_userInfoV2;
}

void UserManager::setUserInfoV2(std::optional<User> user)
{
    QMutexLocker lock(&m_mutex);
    m_userInfoV2 = std::move(user);
}
