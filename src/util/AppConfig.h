#pragma once

#include "base/Result.h"

#include <QString>
#include <QUrl>

#include <optional>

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
    // The domain of load()'s errors.
    static inline const QString ErrorDomain = QStringLiteral("AppConfig");
    // The keys of the cloud engine's credentials, as the file names them.
    static inline const QString RealtimeAppIdKey = QStringLiteral("realtime_app_id");
    static inline const QString RealtimeSecretIdKey = QStringLiteral("realtime_secret_id");
    static inline const QString RealtimeSecretKeyKey = QStringLiteral("realtime_secret_key");

    QUrl apiBaseUrl;
    QUrl webSiteUrl;
    QString realtimeHost;
    QString realtimeAppId;
    QString realtimeSecretId;
    QString realtimeSecretKey;

    static AppConfig defaults();

    // Reads the file; a missing file gives the defaults. A malformed file is an error that names
    // the file (from "~" when it is in the home folder) and the problem: the line of a JSON
    // mistake, or the key.
    static Result<AppConfig> load(const QString& path);

    // config.json in the configuration folder.
    static QString path();

    // What a process goes by: the file's values, or, for a malformed file, the error and no
    // server address and no credential (only the web site's address keeps its default), so that
    // nothing goes to a server the file may have meant to replace.
    struct Reading;
    static Reading read(const QString& path);

    // The configuration of this process, read once from path() (read()).
    static const AppConfig& current();
    // Why current() holds no servers: the error load() gave, read with it; none for a good file.
    static std::optional<Error> currentProblem();
    // Replaces current() and its problem; tests only.
    static void setCurrentForTesting(const AppConfig& config, std::optional<Error> problem = std::nullopt);
};

struct AppConfig::Reading {
    AppConfig config;
    std::optional<Error> problem;
};
