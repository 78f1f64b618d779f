#include "UserManager.h"

#include "api/AuthService.h"
#include "base/Dispatch.h"
#include "base/NotificationCenter.h"
#include "services/LoginScope.h"
#include "util/Logger.h"
#include "util/NotificationNames.h"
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
    NotificationCenter::defaultCenter().post(NotificationNames::LoginCleared);
    return removed;
}

void UserManager::fetchUserInfo(FetchCompletion completion)
{
    const LatestRequest::Ticket fetch = m_fetches.start();
    const LoginScope login = LoginScope::current();
    AuthService::shared().meV2([this, fetch, login, completion = std::move(completion)](Result<User> result) {
        Dispatch::mainAsync([this, fetch, login, completion, result = std::move(result)] {
            finishFetch(fetch, login, result, completion);
        });
    });
}

void UserManager::finishFetch(LatestRequest::Ticket fetch, const LoginScope& login, const Result<User>& result,
                              const FetchCompletion& completion)
{
    if (!login.isCurrent()) {
        VLOG_INFO(QStringLiteral("[UserManager] 登录已变更，丢弃上一个登录的用户信息"));
        return completion(std::nullopt);
    }
    if (result.ok() && m_fetches.apply(fetch)) {
        setUserInfoV2(result.value());
    }
    completion(result);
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
