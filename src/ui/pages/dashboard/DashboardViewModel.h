#pragma once

#include "achievement/AchievementProgress.h"
#include "api/User.h"
#include "base/Result.h"
#include "services/UserManager.h"
#include "ui/pages/achievements/AchievementJourneyViewModel.h"
#include "util/LatestRequest.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// The model of the dashboard page: the engine in use, the hot keys to practise with and the
// milestone progress, kept fresh from the user's record on the server.
//
// The engine card names the cloud engine whatever "/vorlin/local_asr/enabled" says: hot-key
// dictation always streams to the cloud engine, and the on-device one only ever sees files.
//
// Each time the page comes on screen (setupView) it re-reads the settings and what config.json
// lacks, refreshes and observes
// "LoginSuccessNotification", "LogoutNotification" and "LoginClearedNotification" (refresh, which
// without a token shows 0 words) and "AchievementProgressUpdatedNotification" (re-apply the
// cached record), until removeObservers.
// A refresh shows the cached record at once and then the fetched one, synced into the
// achievements without celebration. A refusal of the login (isAuthenticationRefusal) posts
// "LogoutNotification" and that token is never sent again from this page; any other failure logs
// and posts "NetworkErrorNotification", and one the user can mend (no trusted certificates, a
// wrong clock) shows as the connection notice. Without a stored token nothing is fetched. Only the
// newest refresh counts: an older reply that arrives later is dropped, and so is a reply for a
// login that is gone (UserManager::fetchUserInfo).
//
// Main thread only. A reply that arrives after the model is gone changes nothing.
class DashboardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(QString summaryTitle READ summaryTitle NOTIFY achievementProgressChanged)
    Q_PROPERTY(QString summarySubtitle READ summarySubtitle NOTIFY achievementProgressChanged)
    Q_PROPERTY(QString engineSymbol READ engineSymbol CONSTANT)
    Q_PROPERTY(QString engineDescription READ engineDescription CONSTANT)
    Q_PROPERTY(QString engineBadgeTitle READ engineBadgeTitle CONSTANT)
    Q_PROPERTY(QString generalHotkeyText READ generalHotkeyText NOTIFY settingsChanged)
    Q_PROPERTY(QString assistantHotkeyText READ assistantHotkeyText NOTIFY settingsChanged)
    Q_PROPERTY(QString practicePlaceholder READ practicePlaceholder CONSTANT)
    Q_PROPERTY(bool showAchievementJourney READ showAchievementJourney NOTIFY showAchievementJourneyChanged)
    Q_PROPERTY(QObject* journey READ journeyObject NOTIFY showAchievementJourneyChanged)
    Q_PROPERTY(QString connectionNotice READ connectionNotice NOTIFY connectionNoticeChanged)
    Q_PROPERTY(QString configurationNotice READ configurationNotice NOTIFY settingsChanged)

public:
    struct Dependencies {
        std::function<QDateTime()> now;                            // the moment a sync records
        std::function<void(bool showNeverAgainButton)> showTutorial; // the header's help button
        AchievementJourneyViewModel::Dependencies journey;
        // The current time, the journey's standard choices, and no tutorial (the main window
        // supplies it).
        static Dependencies standard();
    };

    explicit DashboardViewModel(QObject* parent = nullptr);
    explicit DashboardViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~DashboardViewModel() override;

    bool isRefreshing() const { return m_isRefreshing; }
    quint64 wordsTotal() const { return m_wordsTotal; }
    const AchievementProgress& achievementProgress() const { return m_achievementProgress; }
    // The current level's title, or "尚未解锁".
    QString summaryTitle() const;
    // "距「<next>」还差 <remaining> 字" with the locale's grouping, or "已达成全部声音里程碑".
    QString summarySubtitle() const;
    QString engineSymbol() const;
    QString engineDescription() const;
    QString engineBadgeTitle() const;
    QString generalHotkeyText() const { return m_generalHotkeyText; }
    QString assistantHotkeyText() const { return m_assistantHotkeyText; }
    QString practicePlaceholder() const;
    bool showAchievementJourney() const { return m_showAchievementJourney; }
    AchievementJourneyViewModel* journey() const { return m_journey; }
    QObject* journeyObject() const { return m_journey; }
    // What the user can mend of the last refresh's failure (CertificateTrouble's text), empty
    // once a refresh succeeds or failed for another reason.
    QString connectionNotice() const { return m_connectionNotice; }
    // What in config.json keeps the servers or dictation away (ConfigurationStatus), empty when
    // nothing does; read with the settings.
    QString configurationNotice() const { return m_configurationNotice; }

    // The page came on screen: log, re-read the settings, refresh, observe.
    Q_INVOKABLE void setupView();
    // The page left the screen.
    Q_INVOKABLE void removeObservers();
    Q_INVOKABLE void startRefresh();
    // Brings the words and the progress in line with the cached user record (a sync without
    // celebration), or shows 0 words over the stored records when there is none.
    Q_INVOKABLE void applyUserInfo();

    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void showTutorial();
    // The journey sheet, with the progress of this moment.
    Q_INVOKABLE void presentAchievementJourney();
    Q_INVOKABLE void dismissAchievementJourney();

Q_SIGNALS:
    void isRefreshingChanged();
    void achievementProgressChanged();
    void settingsChanged();
    void showAchievementJourneyChanged();
    void connectionNoticeChanged();

private:
    // The page's own showing takes a fetch already out (the main window asks at the same time);
    // every other refresh sends its own.
    void refresh(UserManager::Reuse reuse);
    void readSettings();
    void setupObservers();
    void finishRefresh(LatestRequest::Ticket generation, const QString& token, const std::optional<Result<User>>& outcome);
    void showWithoutUserRecord();
    void setRefreshing(bool refreshing);
    void setProgress(quint64 wordsTotal, AchievementProgress progress);
    void setConnectionNotice(const QString& notice);

    const Dependencies m_dependencies;
    quint64 m_wordsTotal = 0;
    bool m_isRefreshing = false;
    AchievementProgress m_achievementProgress;
    QString m_generalHotkeyText;
    QString m_assistantHotkeyText;
    bool m_showAchievementJourney = false;
    QPointer<AchievementJourneyViewModel> m_journey;
    QList<QMetaObject::Connection> m_observers;
    LatestRequest m_refreshes;
    std::optional<QString> m_refusedToken; // the server refused it: never sent again from here
    QString m_connectionNotice;
    QString m_configurationNotice;
};
