/*
 * Runs the version card's update check and opens the page of a newer version. checkForUpdates
 * builds the request and raises the checking flag; the network callback passes body and error to
 * the main thread, where handleUpdateResponse lowers the flag, decodes and stores the result.
 * openUpdatePage then works from that stored result, so it does nothing until one check has
 * succeeded.
 */
#include "VersionSettingsViewModel.h"

#include "api/NetworkSession.h"
#include "ui/kit/PropertyAssignment.h"
#include "ui/settings/UpdateCheckResponse.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

// Keeps the dependencies by reference, so they must outlive this object. The version is read once
// here, with "1.0.0" standing in for an empty one.
VersionSettingsViewModel::VersionSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(dependencies)
    , m_currentVersion(dependencies.applicationVersion().isEmpty() ? QStringLiteral("1.0.0")
                                                                   : dependencies.applicationVersion())
{
}

QString VersionSettingsViewModel::updateVersion() const
{
    return m_updateInfo ? m_updateInfo->updateVersion : QString();
}

QString VersionSettingsViewModel::updateDescription() const
{
    return m_updateInfo ? m_updateInfo->updateDesc : QString();
}

void VersionSettingsViewModel::checkForUpdates()
{
    if (m_isCheckingUpdate)
        return;
    setCheckingUpdate(true);

    // Strict mode makes a malformed address invalid, and an address without a scheme counts as
    // relative. Both end the check silently and lower the flag again, or no later check could
    // start.
    QUrl url(m_dependencies.updateCheckAddress(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        setCheckingUpdate(false);
        return;
    }
    QUrlQuery query;
    // Encoding the version first keeps a plus sign as %2B in the query, where a bare plus is often
    // read as a space.
    query.addQueryItem(QStringLiteral("current_version"), QString::fromLatin1(QUrl::toPercentEncoding(m_currentVersion)));
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("macos"));
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The page may be destroyed while the request runs, so the callback holds a guarded pointer
    // instead of this.
    QPointer<VersionSettingsViewModel> guard(this);
    NetworkSession::shared().start(
        request, QByteArrayLiteral("GET"), std::nullopt, RequestTimeout,
        [guard](std::optional<NetworkSession::Reply> reply, std::optional<Error> error) {
            std::optional<QByteArray> body;
            // An empty body counts as no body and later ends in the "No data received" line.
            if (reply && !reply->body.isEmpty())
                body = reply->body;
            // The guard is tested inside the main-thread step, because the object lives there and
            // cannot vanish between the test and the call.
            Dispatch::mainAsync([guard, body, error] {
                if (guard)
                    guard->handleUpdateResponse(body, error);
            });
        });
}

void VersionSettingsViewModel::handleUpdateResponse(const std::optional<QByteArray>& data,
                                                    const std::optional<Error>& error)
{
    // Lowered before any early return, so every outcome allows another check.
    setCheckingUpdate(false);
    if (error) {
        m_dependencies.print(QStringLiteral("Update check failed: ") + error->localizedDescription());
        return;
    }
    if (!data) {
        m_dependencies.print(QStringLiteral("No data received from update check"));
        return;
    }
    QString problem;
    const std::optional<UpdateCheckResponse> response = UpdateCheckResponse::decode(*data, &problem);
    if (!response) {
        m_dependencies.print(QStringLiteral("Failed to decode update response: ") + problem);
        return;
    }
    if (response->code != 0) {
        m_dependencies.print(QStringLiteral("Update check API error: ") + response->msg);
        return;
    }
    // Reached only with code 0. The details are stored even when no update is needed; showsBanner
    // stays false then because it also tests the flag.
    m_updateAvailable = response->data.isNeedUpdate;
    m_updateInfo = response->data;
    Q_EMIT updateChanged();
}

void VersionSettingsViewModel::openUpdatePage()
{
    if (!m_updateInfo)
        return;
    // An empty address falls back to the web site, and either choice must pass the same test
    // below.
    const QUrl url = m_updateInfo->updateUrl.isEmpty() ? m_dependencies.webSiteUrl()
                                                       : QUrl(m_updateInfo->updateUrl, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        m_dependencies.print(QStringLiteral("Update page not opened, not a web address: ") + url.toString());
        return;
    }
    m_dependencies.openUrl(url);
}

// A file address fails on its scheme, and an http address without a host fails on the last
// condition.
bool VersionSettingsViewModel::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void VersionSettingsViewModel::setCheckingUpdate(bool checking)
{
    assignProperty(this, m_isCheckingUpdate, checking, &VersionSettingsViewModel::isCheckingUpdateChanged);
}
