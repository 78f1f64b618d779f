/*
 * Feeds the dashboard from the settings, the cached user record and a fetch that renews it.
 * refresh() takes a ticket, shows what is cached and sends the fetch; finishRefresh() ignores a
 * reply whose ticket is no longer the newest, and whichever path ends the newest refresh lowers
 * the refreshing flag. Words and progress change together in setProgress(). Notifications posted
 * here can come back through this model's own observers and start another refresh before the post
 * returns, so state must be settled before posting.
 */
#include "DashboardViewModel.h"

#include "achievement/AchievementService.h"
#include "api/AuthenticationRefusal.h"
#include "app/ConfigurationStatus.h"
#include "base/NotificationCenter.h"
#include "services/UserManager.h"
#include "shortcut/GeneralHotkey.h"
#include "ui/pages/dashboard/FormattedWordCount.h"
#include "util/AppConfig.h"
#include "util/CertificateTrouble.h"
#include "util/HotkeyDisplayHelper.h"
#include "util/HotkeySettings.h"
#include "util/Logger.h"
#include "util/NotificationNames.h"
#include "util/ProductName.h"
#include "util/SettingsManager.h"

#include <QDesktopServices>

DashboardViewModel::Dependencies DashboardViewModel::Dependencies::standard()
{
    return {
        .now = [] { return QDateTime::currentDateTime(); },
        .showTutorial = [](bool) {},
        .journey = AchievementJourneyViewModel::Dependencies::standard(),
    };
}

DashboardViewModel::DashboardViewModel(QObject* parent) : DashboardViewModel(Dependencies::standard(), parent) {}

// Starts at 0 words over the stored unlock records, so levels already unlocked show before the
// first refresh.
DashboardViewModel::DashboardViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_achievementProgress(AchievementService::makeProgress(0, AchievementService::shared().loadUnlockRecords()))
{
    // The signal this emits reaches nobody, since nothing can be connected to the model during
    // construction.
    readSettings();
}

DashboardViewModel::~DashboardViewModel()
{
    removeObservers();
}

QString DashboardViewModel::summaryTitle() const
{
    const auto& level = m_achievementProgress.currentLevel;
    return level ? AchievementLevels::title(*level) : QStringLiteral("尚未解锁");
}

QString DashboardViewModel::summarySubtitle() const
{
    const auto& next = m_achievementProgress.nextLevel;
    if (!next)
        return QStringLiteral("已达成全部声音里程碑");
    return QStringLiteral("距「") + AchievementLevels::title(*next) + QStringLiteral("」还差 ")
        + formattedWordCount(m_achievementProgress.remainingWords) + QStringLiteral(" 字");
}

QString DashboardViewModel::engineSymbol() const
{
    return QStringLiteral("cloud.fill");
}

QString DashboardViewModel::engineDescription() const
{
    return QStringLiteral("当前使用云端引擎，准确度更高并支持智能优化。");
}

QString DashboardViewModel::engineBadgeTitle() const
{
    return QStringLiteral("云端引擎");
}

QString DashboardViewModel::practicePlaceholder() const
{
    return QStringLiteral("在这里练习，使用") + ProductDisplayName;
}

void DashboardViewModel::readSettings()
{
    const SettingsStore& settings = SettingsManager::defaults();
    m_generalHotkeyText = HotkeyDisplayHelper::generalModeHotkeyDisplayText(GeneralHotkey::current());
    // An assistant key that was never stored is displayed as ctrl_shift.
    m_assistantHotkeyText = HotkeyDisplayHelper::displayName(
        settings.string(HotkeySettings::AssistantKey).value_or(QStringLiteral("ctrl_shift")));
    m_configurationNotice = ConfigurationStatus::dictationProblem().value_or(QString());
    // Emitted on every read, changed or not; one signal covers both hot key texts and the
    // configuration notice.
    Q_EMIT settingsChanged();
}

void DashboardViewModel::setupView()
{
    VLOG_INFO(QStringLiteral("DashboardView onAppear"));
    readSettings();
    refresh(UserManager::Reuse::JoinInFlight);
    setupObservers();
}

void DashboardViewModel::setupObservers()
{
    // Drops earlier registrations first. Otherwise two setupView() calls without a
    // removeObservers() between them would handle each notification twice.
    removeObservers();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_observers = {
        center.observe(NotificationNames::LoginSuccess, this, [this](const QVariantMap&) { startRefresh(); }),
        center.observe(NotificationNames::Logout, this, [this](const QVariantMap&) { startRefresh(); }),
        center.observe(NotificationNames::LoginCleared, this, [this](const QVariantMap&) { startRefresh(); }),
        center.observe(NotificationNames::AchievementProgressUpdated, this, [this](const QVariantMap&) { applyUserInfo(); }),
    };
}

void DashboardViewModel::removeObservers()
{
    for (const QMetaObject::Connection& observer : std::as_const(m_observers))
        QObject::disconnect(observer);
    m_observers.clear();
}

void DashboardViewModel::startRefresh()
{
    refresh(UserManager::Reuse::SendNew);
}

void DashboardViewModel::refresh(UserManager::Reuse reuse)
{
    // Raised before the early exits below, each of which has to lower it again.
    setRefreshing(true);
    // Taken before the token is looked at, so even a refresh that fetches nothing outdates earlier
    // ones. If refresh 1 is waiting for its reply when a sign-out starts refresh 2, the page shows
    // 0 words and the late reply to 1 is dropped.
    const LatestRequest::Ticket generation = m_refreshes.start();
    const std::optional<QString> token = UserManager::shared().token();
    if (!token || token->isEmpty()) {
        showWithoutUserRecord();
        return setRefreshing(false);
    }
    applyUserInfo();
    // The token holds a value here, so it cannot match an unset m_refusedToken. Without this
    // check, a refused token that is still stored would loop: fetch, refusal, logout notification,
    // refresh, fetch.
    if (token == m_refusedToken)
        return setRefreshing(false);
    // The callback keeps its own copy of the token, because a refusal must be recorded against the
    // one that was sent, not the one stored by then. The QPointer turns a reply after the model's
    // destruction into a no-op.
    UserManager::shared().fetchUserInfo(
        [self = QPointer(this), generation, token = *token](const std::optional<Result<User>>& outcome) {
            if (self)
                self->finishRefresh(generation, token, outcome);
        },
        reuse);
}

void DashboardViewModel::finishRefresh(LatestRequest::Ticket generation, const QString& token, const std::optional<Result<User>>& outcome)
{
    // The flag is left alone here, as it now belongs to the newer refresh.
    if (!m_refreshes.isNewest(generation))
        return;
    // The user signed out or in since: neither the record nor a refusal is the present login's.
    if (!outcome)
        return setRefreshing(false);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Set on success too, which clears the notice of an earlier failure.
    setConnectionNotice(outcome->ok() ? QString() : CertificateTrouble::text(CertificateTrouble::of(outcome->error())));
    if (outcome->ok()) {
        // The user inside outcome is not read: applyUserInfo() takes the record from UserManager,
        // so this depends on the fetch having stored it there.
        applyUserInfo();
    } else if (isAuthenticationRefusal(outcome->error())) {
        // Must come before the post, since the logout observer can call refresh() within it and
        // has to find this token already refused.
        m_refusedToken = token;
        center.post(NotificationNames::Logout);
    } else {
        Logger::info(QStringLiteral("获取用户信息失败: ") + outcome->error().localizedDescription(), __FILE__,
                     "refreshData", __LINE__);
        center.post(NotificationNames::NetworkError);
    }
    // A notification handler may have started a newer refresh, which ends the flag itself.
    if (m_refreshes.isNewest(generation))
        setRefreshing(false);
}

void DashboardViewModel::applyUserInfo()
{
    const std::optional<User> user = UserManager::shared().userInfoV2();
    if (!user)
        return showWithoutUserRecord();
    // A record without a total counts as 0 words.
    const quint64 total = user->generatewords_total.value_or(0);
    const AchievementSyncResult synced = AchievementService::shared().syncProgress(total, false, m_dependencies.now());
    setProgress(total, synced.progress);
}

void DashboardViewModel::showWithoutUserRecord()
{
    // Builds the progress without syncProgress(), so the 0 is only displayed and not synced into
    // the achievements.
    setProgress(0, AchievementService::makeProgress(0, AchievementService::shared().loadUnlockRecords()));
}

void DashboardViewModel::setConnectionNotice(const QString& notice)
{
    if (notice == m_connectionNotice)
        return;
    m_connectionNotice = notice;
    Q_EMIT connectionNoticeChanged();
}

void DashboardViewModel::setRefreshing(bool refreshing)
{
    // Overlapping refreshes each raise the flag, but listeners hear only real changes.
    if (m_isRefreshing == refreshing)
        return;
    m_isRefreshing = refreshing;
    Q_EMIT isRefreshingChanged();
}

void DashboardViewModel::setProgress(quint64 wordsTotal, AchievementProgress progress)
{
    // Both fields are in place before the single signal, so a listener cannot see the new total
    // beside the old progress.
    m_wordsTotal = wordsTotal;
    m_achievementProgress = std::move(progress);
    Q_EMIT achievementProgressChanged();
}

void DashboardViewModel::openSettings()
{
    VLOG_INFO(QStringLiteral("点击了前往设置切换，发送 SwitchToSettingsTab 通知"));
    NotificationCenter::defaultCenter().post(NotificationNames::SwitchToSettingsTab);
}

void DashboardViewModel::openWebsite()
{
    const QUrl address = AppConfig::current().webSiteUrl;
    // Any other address, plain http included, is ignored without a message.
    if (address.isValid() && address.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(address);
}

void DashboardViewModel::showTutorial()
{
    // Must hold a callable, since calling an empty std::function throws; standard() supplies one
    // that does nothing.
    m_dependencies.showTutorial(false);
}

void DashboardViewModel::presentAchievementJourney()
{
    // The sheet of an earlier presentation may still be on its way out: it keeps its model.
    if (m_journey)
        m_journey->deleteLater();
    // The model gets its own copy of the progress, so words counted later do not alter an open
    // sheet. As a child of this object, it is destroyed with the dashboard model at the latest.
    m_journey = new AchievementJourneyViewModel(m_achievementProgress, m_dependencies.journey, this);
    m_showAchievementJourney = true;
    // Comes after both assignments because the journey and showAchievementJourney properties share
    // this signal.
    Q_EMIT showAchievementJourneyChanged();
}

void DashboardViewModel::dismissAchievementJourney()
{
    if (!m_showAchievementJourney)
        return;
    // Only the flag drops. m_journey stays set, so a closing sheet can still read its texts, and
    // the next presentation disposes of it.
    m_showAchievementJourney = false;
    Q_EMIT showAchievementJourneyChanged();
}
