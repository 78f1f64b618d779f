/*
 * Reads the deployment settings from a JSON file, checks them strictly and keeps one result for
 * the process. load() starts from the defaults, replaces them key by key and stops at the first
 * problem; read() turns such a failure into a configuration without servers. current() and
 * currentProblem() both go through loadCurrent(), which reads the file on first use and stores
 * both halves under currentMutex. Later edits to the file therefore have no effect until the next
 * start.
 */
#include "AppConfig.h"

#include "platform/store/AppPaths.h"
#include "platform/store/PrivateFile.h"
#include "util/HomePath.h"
#include "util/Logger.h"
#include "util/Loopback.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <algorithm>

namespace {

const QString kApiBaseUrl = QStringLiteral("api_base_url");
const QString kWebSiteUrl = QStringLiteral("web_site_url");
const QString kRealtimeHost = QStringLiteral("realtime_host");
const QString& kRealtimeAppId = AppConfig::RealtimeAppIdKey;
const QString& kRealtimeSecretId = AppConfig::RealtimeSecretIdKey;
const QString& kRealtimeSecretKey = AppConfig::RealtimeSecretKeyKey;

// Each problem carries code 1, so only the description tells them apart. The two-argument arg()
// fills both places in one pass, so a "%2" inside the path is not taken for a placeholder.
Error configError(const QString& path, const QString& problem)
{
    return Error{
        .domain = AppConfig::ErrorDomain,
        .code = 1,
        .description = QStringLiteral("配置文件 %1 无效: %2").arg(homeRelativePath(path), problem),
    };
}

QString parseErrorText(QJsonParseError::ParseError error)
{
    // Has no default case, so a compiler with switch warnings can point out enumerators a newer Qt
    // adds. Those and NoError get the general text at the end.
    switch (error) {
    case QJsonParseError::UnterminatedObject: return QStringLiteral("对象没有结束，缺少 \"}\" 或逗号");
    case QJsonParseError::MissingNameSeparator: return QStringLiteral("键后缺少冒号");
    case QJsonParseError::UnterminatedArray: return QStringLiteral("数组没有结束，缺少 \"]\" 或逗号");
    case QJsonParseError::MissingValueSeparator: return QStringLiteral("缺少逗号");
    // A word without quotes reads as a number that is not one.
    case QJsonParseError::IllegalValue:
    case QJsonParseError::IllegalNumber: return QStringLiteral("无法识别的值（文本要加双引号，最后一项后不能有逗号）");
    case QJsonParseError::TerminationByNumber: return QStringLiteral("文件在数字处意外结束");
    case QJsonParseError::IllegalEscapeSequence: return QStringLiteral("转义序列无效");
    case QJsonParseError::IllegalUTF8String: return QStringLiteral("文本不是有效的 UTF-8");
    case QJsonParseError::UnterminatedString: return QStringLiteral("文本缺少结尾的双引号");
    case QJsonParseError::MissingObject: return QStringLiteral("缺少键（最后一项后不能有逗号）");
    case QJsonParseError::DeepNesting: return QStringLiteral("嵌套过深");
    case QJsonParseError::DocumentTooLarge: return QStringLiteral("文件过大");
    case QJsonParseError::GarbageAtEnd: return QStringLiteral("结尾有多余的内容");
    case QJsonParseError::NoError: break;
    }
    return QStringLiteral("不是有效的 JSON");
}

// "第 L 行: …" for a mistake at the byte offset. No column: the parser's offset lies on the
// character it stopped at or just past it, depending on the mistake.
QString parseProblem(const QByteArray& bytes, const QJsonParseError& error)
{
    const qsizetype offset = std::clamp<qsizetype>(error.offset, 0, bytes.size());
    const qsizetype line = bytes.left(offset).count('\n') + 1;
    return QStringLiteral("第 %1 行: %2").arg(line).arg(parseErrorText(error.error));
}

// An absolute http(s) address; http only for loopback hosts.
std::optional<QString> checkAddress(const QUrl& url)
{
    // An address typed without its scheme parses as a bare path with an empty host, so it is
    // refused here.
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("不是完整的地址");
    // QUrl lower-cases the scheme while parsing, so "HTTPS" passes too.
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
    // Done before the contents are read, so the mode is corrected even when the file then proves
    // malformed. It only warns; loading goes on.
    if (PrivateFile::tightenMode(path))
        VLOG_WARNING(QStringLiteral("[Config] ") + path + QStringLiteral(" 曾允许他人读取，权限已改为 0600"));
    if (!file.open(QIODevice::ReadOnly))
        return configError(path, file.errorString());
    QJsonParseError parseError;
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return configError(path, parseProblem(bytes, parseError));
    if (!document.isObject())
        return configError(path, QStringLiteral("不是 JSON 对象"));
    const QJsonObject root = document.object();

    // A new key must be listed here as well, or a file that uses it is refused.
    const QStringList known{kApiBaseUrl, kWebSiteUrl, kRealtimeHost, kRealtimeAppId, kRealtimeSecretId,
                            kRealtimeSecretKey};
    // An unknown key is an error because ignoring a misspelling such as "api_url" would silently
    // keep the default server. The type check matters for the same reason: toString() below would
    // turn a number or null into an empty string.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!known.contains(it.key()))
            return configError(path, QStringLiteral("未知的键 \"") + it.key() + QLatin1Char('"'));
        if (!it.value().isString())
            return configError(path, QLatin1Char('"') + it.key() + QStringLiteral("\" 必须是文本"));
    }
    // The fallback applies only to an absent key. A key present but blank gives an empty string,
    // which the address and host checks refuse and the credentials accept.
    auto text = [&root](const QString& key, const QString& fallback) {
        return root.contains(key) ? root.value(key).toString().trimmed() : fallback;
    };

    // StrictMode makes an address with a stray space invalid, where Qt's tolerant default would
    // repair it.
    config.apiBaseUrl = QUrl(text(kApiBaseUrl, config.apiBaseUrl.toString()), QUrl::StrictMode);
    if (auto problem = checkAddress(config.apiBaseUrl))
        return configError(path, QStringLiteral("\"%1\" %2").arg(kApiBaseUrl, *problem));
    // In URL resolution a relative path replaces what follows the base's last slash: "user"
    // against "/v1" gives "/user", against "/v1/" it gives "/v1/user". An address with a host and
    // no path at all is refused too.
    if (!config.apiBaseUrl.path().endsWith(QLatin1Char('/')))
        return configError(path, QLatin1Char('"') + kApiBaseUrl + QStringLiteral("\" 必须以 \"/\" 结尾"));
    config.webSiteUrl = QUrl(text(kWebSiteUrl, config.webSiteUrl.toString()), QUrl::StrictMode);
    if (auto problem = checkAddress(config.webSiteUrl))
        return configError(path, QStringLiteral("\"%1\" %2").arg(kWebSiteUrl, *problem));
    config.realtimeHost = text(kRealtimeHost, config.realtimeHost);
    // A slash betrays a pasted address or path; a port, as in "host:8443", passes.
    if (config.realtimeHost.isEmpty() || config.realtimeHost.contains(QLatin1Char('/')))
        return configError(path, QLatin1Char('"') + kRealtimeHost + QStringLiteral("\" 必须是主机名"));
    // Absent credentials, even one of the three, are no error here and stay empty.
    config.realtimeAppId = text(kRealtimeAppId, {});
    config.realtimeSecretId = text(kRealtimeSecretId, {});
    config.realtimeSecretKey = text(kRealtimeSecretKey, {});
    return config;
}

QString AppConfig::path()
{
    return AppPaths::configuration() + QLatin1Char('/') + QLatin1String(FileName);
}

namespace {
QMutex currentMutex;
std::optional<AppConfig> currentConfig; // guarded by currentMutex
std::optional<Error> currentError;      // guarded by currentMutex

// The caller must hold currentMutex. A filled currentConfig alone marks the load as done, for a
// good file leaves currentError empty; a malformed file fills it too and is not read again.
void loadCurrent()
{
    if (currentConfig)
        return;
    AppConfig::Reading reading = AppConfig::read(AppConfig::path());
    currentConfig = std::move(reading.config);
    currentError = std::move(reading.problem);
}
} // namespace

AppConfig::Reading AppConfig::read(const QString& path)
{
    Result<AppConfig> loaded = load(path);
    if (loaded.ok())
        return {.config = loaded.value()};
    // The members not named here are empty, not at their defaults(). Values load() had accepted
    // before the mistake are dropped with its result.
    return {.config = AppConfig{.webSiteUrl = defaults().webSiteUrl}, .problem = loaded.error()};
}

const AppConfig& AppConfig::current()
{
    QMutexLocker lock(&currentMutex);
    loadCurrent();
    // The reference is used after the lock is released. That works because only
    // setCurrentForTesting() writes currentConfig after the first load, so a test must not call it
    // while another thread reads.
    return *currentConfig;
}

std::optional<Error> AppConfig::currentProblem()
{
    QMutexLocker lock(&currentMutex);
    loadCurrent();
    return currentError;
}

// Called before the first current(), this also keeps the real file from being read.
void AppConfig::setCurrentForTesting(const AppConfig& config, std::optional<Error> problem)
{
    QMutexLocker lock(&currentMutex);
    currentConfig = config;
    currentError = std::move(problem);
}
