#pragma once

#include "ui/settings/SettingsDependencies.h"
#include "ui/settings/UpdateData.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

// The version card: the running version and the update check against the maker's server
// ("app/check"), with the banner of a newer version. The check is this card's own GET, without
// authorisation; its outcome goes to standard output only. A failed check keeps the last result.
//
// Main thread only. The reply is applied on the main thread, also after the page has gone
// (then it reaches no one).
class VersionSettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(bool isCheckingUpdate READ isCheckingUpdate NOTIFY isCheckingUpdateChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateChanged)
    Q_PROPERTY(bool showsBanner READ showsBanner NOTIFY updateChanged)
    Q_PROPERTY(QString updateVersion READ updateVersion NOTIFY updateChanged)
    Q_PROPERTY(QString updateDescription READ updateDescription NOTIFY updateChanged)

public:
    static constexpr std::chrono::seconds RequestTimeout{60};

    explicit VersionSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent = nullptr);

    QString currentVersion() const { return m_currentVersion; }
    bool isCheckingUpdate() const { return m_isCheckingUpdate; }
    bool updateAvailable() const { return m_updateAvailable; }
    bool showsBanner() const { return m_updateAvailable && m_updateInfo.has_value(); }
    QString updateVersion() const;
    QString updateDescription() const;
    std::optional<UpdateData> updateInfo() const { return m_updateInfo; }

    // Starts a check unless one runs.
    Q_INVOKABLE void checkForUpdates();
    // Opens the new version's address, else the web site: only an absolute http(s) address with
    // a host; anything else opens nothing and prints why.
    Q_INVOKABLE void openUpdatePage();
    void handleUpdateResponse(const std::optional<QByteArray>& data, const std::optional<Error>& error);

    // Whether the update page may open this address.
    static bool isWebAddress(const QUrl& url);

Q_SIGNALS:
    void isCheckingUpdateChanged();
    void updateChanged();

private:
    void setCheckingUpdate(bool checking);

    const SettingsDependencies& m_dependencies;
    const QString m_currentVersion;
    bool m_isCheckingUpdate = false;
    bool m_updateAvailable = false;
    std::optional<UpdateData> m_updateInfo;
};
