#pragma once

#include <QString>
#include <QVariantMap>

// A failure as a value: which component failed (domain), how (code), what the user may read
// (description) and anything else a caller may want to inspect (userInfo).
struct Error {
    // userInfo keys with the same meaning as the platform error's localised texts.
    static constexpr const char* DescriptionKey = "NSLocalizedDescription";
    static constexpr const char* FailureReasonKey = "NSLocalizedFailureReason";
    static constexpr const char* RecoverySuggestionKey = "NSLocalizedRecoverySuggestion";

    QString domain;
    int code = 0;
    QString description;
    QVariantMap userInfo;

    QString localizedDescription() const { return description; }
    QString failureReason() const { return userInfo.value(FailureReasonKey).toString(); }
    QString recoverySuggestion() const { return userInfo.value(RecoverySuggestionKey).toString(); }

    bool operator==(const Error&) const = default;
};
