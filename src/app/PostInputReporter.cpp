/*
 * Reports a typed text to the server and refreshes the user, as two independent requests whose
 * failures end in the log. The record update's callback captures the id alone, so it does not need
 * the reporter to be alive; the user refresh captures this and checks m_alive before using it. A
 * successful refresh leads to the achievement sync, which may show a toast and then posts the
 * progress notification.
 */
#include "PostInputReporter.h"

#include "achievement/AchievementService.h"
#include "achievement/CommaGroupedCount.h"
#include "api/APIResponseError.h"
#include "api/QASRService.h"
#include "base/NotificationCenter.h"
#include "services/ToastPresenter.h"
#include "services/UserManager.h"
#include "util/Logger.h"
#include "util/NotificationNames.h"

namespace {

constexpr double kToastSeconds = 2.5;

// None for a key the map lacks, so an absent entry stays distinct from one that is present but
// empty.
std::optional<QString> value(const QMap<QString, QString>& appInfo, const QString& key)
{
    const auto found = appInfo.constFind(key);
    return found == appInfo.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace

PostInputReporter::PostInputReporter(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

void PostInputReporter::reportInput(const RecognizeAudioFileResponse& response, const QMap<QString, QString>& appInfo,
                                    const QString& textInputMethod, int wordCount)
{
    updateRecognizeRecord(response, appInfo, textInputMethod, wordCount);
    refreshUser();
}

void PostInputReporter::updateRecognizeRecord(const RecognizeAudioFileResponse& response,
                                              const QMap<QString, QString>& appInfo, const QString& textInputMethod,
                                              int wordCount)
{
    // The callback may run after the response reference has gone, so it captures this copy.
    const std::optional<QString> id = response.id;
    QASRService::shared().updateRecognizeRecord(
        id, value(appInfo, QStringLiteral("bundleId")), value(appInfo, QStringLiteral("appName")), textInputMethod,
        QStringLiteral("macos"), QString::fromLatin1(ModelName), wordCount, [id](const Result<bool>& result) {
            if (!result.ok()) {
                VLOG_WARNING(QStringLiteral("更新语音识别记录出错: ") + APIResponseError::textualForm(result.error()));
            } else if (!result.value()) {
                VLOG_WARNING(QStringLiteral("更新语音识别记录失败"));
            } else if (id) {
                VLOG_INFO(QStringLiteral("更新语音识别记录成功: ") + *id);
            } else {
                VLOG_INFO(QStringLiteral("更新语音识别记录成功（本地识别，无id）"));
            }
        });
}

void PostInputReporter::refreshUser()
{
    UserManager::shared().fetchUserInfo([this, alive = std::weak_ptr(m_alive)](const std::optional<Result<User>>& outcome) {
        // No outcome is neither a success nor a failure: nothing is logged and nothing is synced.
        if (!outcome)
            return;
        if (!outcome->ok()) {
            VLOG_WARNING(QStringLiteral("获取用户状态失败: ") + APIResponseError::textualForm(outcome->error()));
            return;
        }
        if (alive.lock())
            handleAchievementUpdate(outcome->value());
    });
}

void PostInputReporter::handleAchievementUpdate(const User& user)
{
    // A record without a total counts as 0 words.
    const quint64 total = user.generatewords_total.value_or(0);
    const AchievementSyncResult result = AchievementService::shared().syncProgress(total, true, m_dependencies.now());
    // The toast needs both a level to celebrate and a presenter; the log line needs the level
    // alone. The notification below goes out either way, so its observers also hear of progress
    // that reached no new level.
    if (const std::optional<AchievementLevel> level = result.celebratableLevel) {
        if (ToastPresenter* toasts = m_dependencies.toasts())
            toasts->showToast(achievementToastText(AchievementLevels::achievedTitle(*level), total), kToastSeconds);
        VLOG_INFO(QStringLiteral("声音里程碑达成: %1, totalWords: %2").arg(AchievementLevels::title(*level), QString::number(total)));
    }
    NotificationCenter::defaultCenter().post(NotificationNames::AchievementProgressUpdated);
}

QString PostInputReporter::achievementToastText(const QString& achievedTitle, quint64 totalWords)
{
    return achievedTitle + QStringLiteral(" · 累计 ") + commaGroupedCount(totalWords) + QStringLiteral(" 字");
}
