/*
 * Turns the state of the loaded configuration into one message for the user, or none when nothing
 * is in the way. The file's own error comes before the credentials, and only the first problem
 * found is told. The overload with parameters does the work without reading global state; the
 * other one feeds it the current configuration.
 */
#include "ConfigurationStatus.h"

#include "asr/tencent_realtime_v2/TencentRealtimeV2Credentials.h"
#include "util/AppConfig.h"
#include "util/HomePath.h"
#include "util/Logger.h"

namespace ConfigurationStatus {

std::optional<QString> fileProblem()
{
    const std::optional<Error> problem = AppConfig::currentProblem();
    return problem ? std::optional(problem->description) : std::nullopt;
}

std::optional<QString> dictationProblem()
{
    return dictationProblem(TencentRealtimeV2Credentials::fromConfig(AppConfig::current()), AppConfig::currentProblem(),
                            AppConfig::path());
}

std::optional<QString> dictationProblem(const TencentRealtimeV2Credentials& credentials,
                                        const std::optional<Error>& fileError, const QString& path)
{
    if (fileError)
        return fileError->description;
    const std::optional<TencentRealtimeV2Credentials::Problem> problem = credentials.problem();
    if (!problem)
        return std::nullopt;
    // Indexed by the problem's field, so the order here must match that enumeration and a new
    // field needs its key added.
    const QString keys[] = {AppConfig::RealtimeAppIdKey, AppConfig::RealtimeSecretIdKey, AppConfig::RealtimeSecretKeyKey};
    const QString& key = keys[int(problem->field)];
    const QString file = homeRelativePath(path);
    if (problem->empty)
        return QStringLiteral("配置文件 %1 中缺少云端引擎的 \"%2\"").arg(file, key);
    return QStringLiteral("配置文件 %1 中的 \"%2\" %3").arg(file, key, problem->form);
}

void logAtStartup()
{
    // dictationProblem() would repeat a file error, so the file is asked first and the second
    // branch is left with credential problems, logged as a mere warning.
    if (const std::optional<QString> problem = fileProblem())
        VLOG_ERROR(QStringLiteral("[Config] ") + *problem + QStringLiteral("，不连接任何服务器"));
    else if (const std::optional<QString> credentials = dictationProblem())
        VLOG_WARNING(QStringLiteral("[Config] ") + *credentials);
}

} // namespace ConfigurationStatus
