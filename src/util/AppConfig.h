#pragma once

#include "base/Result.h"

#include <QString>
#include <QUrl>

// Deployment values read from config.json in the configuration folder: the maker's API and web
// site, and the cloud engine's host and credentials. The addresses have defaults; the
// credentials have none. The file may hold secrets, so it is kept at mode 0600.
//
// {
//   "api_base_url": "https://…/",          must be https (loopback may use http); ends in "/"
//   "web_site_url": "https://…",
//   "realtime_host": "asr.cloud.tencent.com",
//   "realtime_app_id": "…", "realtime_secret_id": "…", "realtime_secret_key": "…"
// }
struct AppConfig {
    static constexpr const char* FileName = "config.json";

    QUrl apiBaseUrl;
    QUrl webSiteUrl;
    QString realtimeHost;
    QString realtimeAppId;
    QString realtimeSecretId;
    QString realtimeSecretKey;

    static AppConfig defaults();

    // Reads the file; a missing file gives the defaults. A malformed file is an error that names
    // the file and the problem.
    static Result<AppConfig> load(const QString& path);

    // The configuration of this process, read once from the configuration folder. When the file
    // is malformed, the error is logged and the defaults apply.
    static const AppConfig& current();
    // Replaces current(); tests only.
    static void setCurrentForTesting(const AppConfig& config);
};
