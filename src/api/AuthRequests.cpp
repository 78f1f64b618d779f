/*
 * Builds the requests for asking for an SMS code, logging in with it and reading the current user.
 * Each also names the fields whose contents the log must hide.
 */
#include "AuthRequests.h"

APIRequest SendVerificationCodeAPIRequest::build() const
{
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("auth/sms/code")),
        .method = QStringLiteral("POST"),
        .headers = APIRequest::jsonContentType(),
        .parameters = QJsonObject{{QStringLiteral("phone"), phoneNumber}},
        .privateMembers = {QStringLiteral("phone")},
    };
}

APIRequest VerifyCodeLoginAPIRequest::build() const
{
    QJsonObject body{{QStringLiteral("phone"), phoneNumber}, {QStringLiteral("code"), verificationCode}};
    // An empty invite code counts as none and its key is left out; APIRequest::insertPresent()
    // would send the empty text.
    if (inviteCode && !inviteCode->isEmpty())
        body.insert(QStringLiteral("invite_code"), *inviteCode);
    // "code" is masked as a body key only: the reply envelope has a "code" of its own, which
    // privateMembers would hide from the log too.
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("auth/login/sms")),
        .method = QStringLiteral("POST"),
        .headers = APIRequest::jsonContentType(),
        .parameters = body,
        .maskedParameters = {QStringLiteral("code")},
        .privateMembers = {QStringLiteral("phone"), QStringLiteral("invite_code")},
    };
}

APIRequest MeV2APIRequest::build() const
{
    // There is no body, so the private members concern the reply alone.
    return APIRequest{
        .url = APIRequest::endpoint(QStringLiteral("auth/mev2")),
        .method = QStringLiteral("GET"),
        .headers = APIRequest::jsonContentType(),
        // The record's personal fields; its id, dates and counts tell the story.
        .privateMembers = {QStringLiteral("first_name"), QStringLiteral("last_name"), QStringLiteral("nick"),
                           QStringLiteral("bio"), QStringLiteral("avatar"), QStringLiteral("phone"),
                           QStringLiteral("email"), QStringLiteral("urls"), QStringLiteral("invite")},
    };
}
