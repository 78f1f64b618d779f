/*
 * Keeps the login state in the settings store and a mutex-guarded copy of the user record beside
 * it. A fetch takes a ticket and the login of the moment, sends the request and hops to the main
 * thread, where finishFetch() checks the login, then the ticket, before it caches the record and
 * answers the waiting callers. m_fetches and m_latestOut have no lock, so they must be touched on
 * the main thread alone.
 */
#include "UserManager.h"

#include "api/AuthService.h"
#include "base/Dispatch.h"
#include "base/NotificationCenter.h"
#include "services/LoginScope.h"
#include "util/Logger.h"
#include "util/NotificationNames.h"
#include "util/SettingsManager.h"

#include <vector>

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
    // remove() stands before the &&, so a key that fails does not keep the later ones from being
    // removed; with the operands swapped, the first failure would skip the rest.
    for (const QString& key : {PhoneKey, NameKey, IdKey, TokenKey})
        removed = store.remove(key) && removed;
    if (!removed)
        VLOG_ERROR(QStringLiteral("[UserManager] 无法从密钥存储中删除登录令牌；已退出登录，稍后重试删除"));
    // Posted after the removals, also when one failed, so an observer that reads the store finds
    // the removed keys gone.
    NotificationCenter::defaultCenter().post(NotificationNames::LoginCleared);
    return removed;
}

struct UserManager::Fetch {
    LatestRequest::Ticket ticket;
    LoginScope login;
    std::vector<FetchCompletion> completions;
};

void UserManager::fetchUserInfo(FetchCompletion completion, Reuse reuse)
{
    // The login test matters after a sign-out and new sign-in: the fetch still out belongs to the
    // old login and would answer the new caller with none.
    if (reuse == Reuse::JoinInFlight && m_latestOut && m_latestOut->login.isCurrent()) {
        m_latestOut->completions.push_back(std::move(completion));
        return;
    }
    auto fetch = std::make_shared<Fetch>(Fetch{m_fetches.start(), LoginScope::current(), {}});
    fetch->completions.push_back(std::move(completion));
    m_latestOut = fetch;
    AuthService::shared().meV2([this, fetch](Result<User> result) {
        Dispatch::mainAsync([this, fetch, result = std::move(result)] { finishFetch(fetch, result); });
    });
}

// An older reply leaves m_latestOut alone, because callers may still join the newer fetch it
// points to.
void UserManager::finishFetch(const std::shared_ptr<Fetch>& fetch, const Result<User>& result)
{
    // A completion may fetch again: that is a new request, not a join of this answered one.
    if (m_latestOut == fetch)
        m_latestOut.reset();
    const std::vector<FetchCompletion> completions = std::move(fetch->completions);
    if (!fetch->login.isCurrent()) {
        VLOG_INFO(QStringLiteral("[UserManager] 登录已变更，丢弃上一个登录的用户信息"));
        for (const FetchCompletion& completion : completions)
            completion(std::nullopt);
        return;
    }
    // A failed result never reaches apply(), so its ticket is not used up: if a later fetch fails,
    // the record of an earlier one can still be cached. The completions below get the result even
    // when its record was not cached.
    if (result.ok() && m_fetches.apply(fetch->ticket)) {
        setUserInfoV2(result.value());
    }
    for (const FetchCompletion& completion : completions)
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
