/*
 * Both functions read the stored token afresh, so a change shows at once.
 */
#include "LoginScope.h"

#include "services/UserManager.h"

LoginScope LoginScope::current()
{
    return LoginScope(UserManager::shared().token());
}

bool LoginScope::isCurrent() const
{
    return UserManager::shared().token() == m_token;
}
