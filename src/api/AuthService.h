#pragma once

#include "api/LoginResponse.h"
#include "api/User.h"
#include "base/Result.h"

#include <functional>

// Sign-in by SMS code and the current user. Failures are the "AuthService" error objects of
// ServiceErrors (a server error never reaches a caller as APIResponseError::serverError), or
// APIResponseError::unknownError for a success without a usable record. Completions run on the
// network thread, or synchronously when nothing could be sent; each runs exactly once.
class AuthService {
public:
    static AuthService& shared();

    // A success without a Boolean payload counts as true.
    void sendVerificationCode(const QString& phoneNumber, std::function<void(Result<bool>)> completion) const;
    void verifyCodeLogin(const QString& phoneNumber, const QString& verificationCode,
                         const std::optional<QString>& inviteCode,
                         std::function<void(Result<LoginResponse>)> completion) const;
    // A reply with HTTP status 401 or 403 fails as a server error even with code 0.
    void meV2(std::function<void(Result<User>)> completion) const;

    // The text to show for an error of this service or of the reply envelope: for a server error
    // the server's own message ("未知错误" without one), otherwise the error's description.
    static QString errorMessage(const Error& error);

    // The address of the update check, which sends its own request.
    static QString updateCheckAddress();

private:
    AuthService() = default;
};
