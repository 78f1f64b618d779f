#pragma once

#include "asr/tencent_realtime_v2/TencentRealtimeV2Error.h"

#include <QString>

#include <optional>

struct AppConfig;

// The cloud engine's three account values. They are secrets of the deployment: never logged or
// shown (the test page shows the application id and a masked secret id).
struct TencentRealtimeV2Credentials {
    // Trims white space and line breaks from each value.
    TencentRealtimeV2Credentials(const QString& appId, const QString& secretId, const QString& secretKey);
    static TencentRealtimeV2Credentials fromConfig(const AppConfig& config);

    QString appId;     // decimal digits; part of the URL path
    QString secretId;  // letters and digits; the "secretid" query parameter
    QString secretKey; // letters and digits; only the HMAC key, never sent

    enum class Field { AppId, SecretId, SecretKey };
    // The first of appId, secretId, secretKey that is empty or holds characters outside its form.
    struct Problem {
        Field field;
        bool empty;   // else: outside its form
        QString form; // "只能包含数字", "只能包含字母和数字"
    };
    std::optional<Problem> problem() const;
    // problem() as an invalidConfiguration error: "QCloudAppID 为空", "QCloudSecretKey 只能包含字母和数字".
    std::optional<TencentRealtimeV2Error> validate() const;

    bool operator==(const TencentRealtimeV2Credentials&) const = default;
};
