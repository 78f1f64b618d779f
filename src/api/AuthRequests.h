#pragma once

#include "api/APIRequest.h"
#include "api/LoginResponse.h"
#include "api/User.h"

// POST "auth/sms/code" with {"phone"}.
struct SendVerificationCodeAPIRequest {
    using Payload = bool;
    QString phoneNumber;
    APIRequest build() const;
};

// POST "auth/login/sms" with {"phone", "code"} and "invite_code" when one is given and not empty.
// The code never reaches the log.
struct VerifyCodeLoginAPIRequest {
    using Payload = LoginResponse;
    QString phoneNumber;
    QString verificationCode;
    std::optional<QString> inviteCode;
    APIRequest build() const;
};

// GET "auth/mev2": the signed-in user.
struct MeV2APIRequest {
    using Payload = User;
    APIRequest build() const;
};
