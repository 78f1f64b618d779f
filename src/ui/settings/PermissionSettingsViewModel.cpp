/*
 * Shows the permission state, the missing desktop services, the guide sheet and the documents
 * folder. refreshPermissionStatus starts three independent reads, and each answer updates its own
 * property when it arrives, in no fixed order. The services are looked up on a pool thread and
 * applied on the main queue, where a ticket decides whether the answer is still wanted. Closing
 * the guide starts the reads again.
 */
#include "PermissionSettingsViewModel.h"

#include "ui/settings/FolderOpening.h"
#include "ui/kit/PropertyAssignment.h"

#include <QPointer>
#include <QThreadPool>

PermissionSettingsViewModel::PermissionSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent)
    : QObject(parent),
      m_dependencies(dependencies),
      m_reader(PermissionReader::Sources::standard()),
      m_directoryPath(dependencies.documentsFolder())
{
}

void PermissionSettingsViewModel::refreshPermissionStatus()
{
    // Two reads, so a slow one does not hold the other's answer back.
    m_reader.read(PermissionReader::Accessibility, [this](const PermissionReader::Answer& answer) {
        // An answer without this value leaves the shown one as it was.
        if (answer.accessibility)
            setAccessibilityEnabled(*answer.accessibility);
    });
    m_reader.read(PermissionReader::Microphone, [this](const PermissionReader::Answer& answer) {
        if (answer.microphone)
            setMicrophoneEnabled(*answer.microphone);
    });
    readMissingServices();
}

void PermissionSettingsViewModel::readMissingServices()
{
    // Without a lookup function the list stays empty.
    if (!m_dependencies.missingDesktopServices)
        return;
    // The ticket is taken here, before the work is queued, so ticket order is call order. If read
    // 1 is slow and read 2 is applied first, read 1's late answer is dropped.
    const LatestRequest::Ticket ticket = m_missingServicesReads.start();
    // The lookup function is copied into the task, so the pool thread reads nothing from the view
    // model, which may be destroyed meanwhile.
    QThreadPool::globalInstance()->start([self = QPointer(this), find = m_dependencies.missingDesktopServices, ticket] {
        const QList<MissingDesktopServices::Service> found = find();
        Dispatch::mainAsync([self, found, ticket] {
            // The pointer is tested first, since the ticket counter lives in the object itself.
            if (!self || !self->m_missingServicesReads.apply(ticket))
                return;
            QVariantList services;
            for (const MissingDesktopServices::Service& service : found)
                services.append(QVariantMap{{"title", service.title}, {"consequence", service.consequence}});
            // Most re-checks can find the same services; an equal list emits nothing, so the page
            // need not rebuild it.
            if (services == self->m_missingServices)
                return;
            self->m_missingServices = services;
            Q_EMIT self->missingServicesChanged();
        });
    });
}

void PermissionSettingsViewModel::openPermissionGuide(const QString& step)
{
    // The step and the flag are both set before their one shared signal, so a listener that sees
    // the guide open also reads the right step.
    m_permissionGuideStartStep = step;
    m_showPermissionGuide = true;
    Q_EMIT permissionGuideChanged();
}

void PermissionSettingsViewModel::permissionGuideClosed()
{
    // The signal is sent only if the guide was open, but the reads below run either way, as a
    // permission may have been granted meanwhile.
    if (m_showPermissionGuide) {
        m_showPermissionGuide = false;
        Q_EMIT permissionGuideChanged();
    }
    refreshPermissionStatus();
}

void PermissionSettingsViewModel::copyDirectoryPath()
{
    m_dependencies.copyToClipboard(m_directoryPath);
    // With copies at 0 and 1500 ms the indicator goes off at 2000 ms, 500 ms after the second
    // copy; the reset due at 3500 ms then finds it already off.
    setDirectoryPathCopied(true);
    // Every copy schedules its own reset: the first one ends the indicator.
    m_dependencies.scheduleOnMain(CopiedIndicatorDuration,
                                  Dispatch::whileAlive(this, [this] { setDirectoryPathCopied(false); }));
}

void PermissionSettingsViewModel::openDirectory()
{
    FolderOpening::open(m_directoryPath, m_dependencies.openUrl);
}

void PermissionSettingsViewModel::setAccessibilityEnabled(bool enabled)
{
    assignProperty(this, m_accessibilityEnabled, enabled, &PermissionSettingsViewModel::accessibilityEnabledChanged);
}

void PermissionSettingsViewModel::setMicrophoneEnabled(bool enabled)
{
    assignProperty(this, m_microphoneEnabled, enabled, &PermissionSettingsViewModel::microphoneEnabledChanged);
}

void PermissionSettingsViewModel::setDirectoryPathCopied(bool copied)
{
    assignProperty(this, m_directoryPathCopied, copied, &PermissionSettingsViewModel::directoryPathCopiedChanged);
}
