#include "AppConfig.h"

#include "platform/store/AppPaths.h"
#include "platform/store/PrivateFile.h"
#include "util/Logger.h"
#include "util/Loopback.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace {

const QString kApiBaseUrl = QStringLiteral("api_base_url");
const QString kWebSiteUrl = QStringLiteral("web_site_url");
const QString kRealtimeHost = QStringLiteral("realtime_host");
const QString kRealtimeAppId = QStringLiteral("realtime_app_id");
const QString kRealtimeSecretId = QStringLiteral("realtime_secret_id");
const QString kRealtimeSecretKey = QStringLiteral("realtime_secret_key");

Error configError(const QString& path, const QString& problem)
{
    return Error{
        .domain = QStringLiteral("AppConfig"),
        .code = 1,
        .description = QStringLiteral("配置文件 %1 无效: %2").arg(path, problem),
    };
}

// An absolute http(s) address; http only for loopback hosts.
std::optional<QString> checkAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("不是完整的地址");
    if (url.scheme() == QLatin1String("https"))
        return std::nullopt;
    if (url.scheme() == QLatin1String("http") && isLoopback(url.host()))
        return std::nullopt;
    return QStringLiteral("必须使用 https");
}

} // namespace

AppConfig AppConfig::defaults()
{
    return AppConfig{
        .apiBaseUrl = QUrl(QStringLiteral("https://api.vorlin.app/")),
        .webSiteUrl = QUrl(QStringLiteral("https://vorlin.app/")),
        .realtimeHost = QStringLiteral("asr.cloud.tencent.com"),
    };
}

Result<AppConfig> AppConfig::load(const QString& path)
{
    AppConfig config = defaults();
    QFile file(path);
    if (!file.exists())
        return config;
    if (PrivateFile::tightenMode(path))
        VLOG_WARNING(QStringLiteral("[Config] ") + path + QStringLiteral(" 曾允许他人读取，权限已改为 0600"));
    if (!file.open(QIODevice::ReadOnly))
        return configError(path, file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return configError(path, parseError.errorString());
    if (!document.isObject())
        return configError(path, QStringLiteral("不是 JSON 对象"));
    const QJsonObject root = document.object();

    const QStringList known{kApiBaseUrl, kWebSiteUrl, kRealtimeHost, kRealtimeAppId, kRealtimeSecretId,
                            kRealtimeSecretKey};
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!known.contains(it.key()))
            return configError(path, QStringLiteral("未知的键 \"") + it.key() + QLatin1Char('"'));
        if (!it.value().isString())
            return configError(path, QLatin1Char('"') + it.key() + QStringLiteral("\" 必须是文本"));
    }
    auto text = [&root](const QString& key, const QString& fallback) {
        return root.contains(key) ? root.value(key).toString().trimmed() : fallback;
    };

    config.apiBaseUrl = QUrl(text(kApiBaseUrl, config.apiBaseUrl.toString()), QUrl::StrictMode);
    if (auto problem = checkAddress(config.apiBaseUrl))
        return configError(path, QStringLiteral("\"%1\" %2").arg(kApiBaseUrl, *problem));
    if (!config.apiBaseUrl.path().endsWith(QLatin1Char('/')))
        return configError(path, QLatin1Char('"') + kApiBaseUrl + QStringLiteral("\" 必须以 \"/\" 结尾"));
    config.webSiteUrl = QUrl(text(kWebSiteUrl, config.webSiteUrl.toString()), QUrl::StrictMode);
    if (auto problem = checkAddress(config.webSiteUrl))
        return configError(path, QStringLiteral("\"%1\" %2").arg(kWebSiteUrl, *problem));
    config.realtimeHost = text(kRealtimeHost, config.realtimeHost);
    if (config.realtimeHost.isEmpty() || config.realtimeHost.contains(QLatin1Char('/')))
        return configError(path, QLatin1Char('"') + kRealtimeHost + QStringLiteral("\" 必须是主机名"));
    config.realtimeAppId = text(kRealtimeAppId, {});
    config.realtimeSecretId = text(kRealtimeSecretId, {});
    config.realtimeSecretKey = text(kRealtimeSecretKey, {});
    return config;
}

namespace {
QMutex currentMutex;
std::optional<AppConfig> currentConfig; // guarded by currentMutex
} // namespace

const AppConfig& AppConfig::current()
{
    QMutexLocker lock(&currentMutex);
    if (!currentConfig) {
        const QString path = AppPaths::configuration() + QLatin1Char('/') + QLatin1String(FileName);
        Result<AppConfig> loaded = load(path);
        if (!loaded.ok())
            VLOG_ERROR(QStringLiteral("[Config] ") + loaded.error().description + QStringLiteral("，使用默认配置"));
        currentConfig = loaded.ok() ? loaded.value() : defaults();
    }
    return *currentConfig;
}

void AppConfig::setCurrentForTesting(const AppConfig& config)
{
    QMutexLocker lock(&currentMutex);
    currentConfig = config;
}
