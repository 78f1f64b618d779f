#include "UserManager.h"

#include "util/Logger.h"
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

bool UserManager::logout()
{
    setUserInfoV2(std::nullopt);
    SettingsStore& store = SettingsManager::defaults();
    bool removed = true;
    for (const QString& key : {PhoneKey, NameKey, IdKey, TokenKey})
        removed = store.remove(key) && removed;
    if (!removed)
        VLOG_ERROR(QStringLiteral("[UserManager] 无法从密钥存储中删除登录令牌；已退出登录，稍后重试删除"));
    return removed;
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
