/*
 * Holds the state behind a permission settings page: two permission flags, a guide that can be
 * opened at a given step, and a short-lived "copied" mark for the folder path. Permission reads
 * run on the thread pool and return through the main queue, where the setters store the answer and
 * signal only a change. Clipboard access, URL opening and delayed work come in through the
 * dependencies.
 */
#include "PermissionSettingsViewModel.h"

#include "platform/Dispatch.h"
#include "platform/MicrophoneAccess.h"
#include "services/PermissionManager.h"
#include "ui/FolderOpening.h"
#include "ui/PropertyAssignment.h"

#include <QPointer>
#include <QThreadPool>

namespace {

// Runs the read on the thread pool and hands its answer to the main thread.
template <typename Apply>
void readOffMain(QPointer<PermissionSettingsViewModel> guard, std::function<bool()> read, Apply apply)
{
    // The worker only carries the guard; it is tested on the main thread, since the model may go
    // while the read runs, and the answer is then dropped.
    QThreadPool::globalInstance()->start([guard, read = std::move(read), apply] {
        const bool answer = read();
        Dispatch::mainAsync([guard, answer, apply] {
            if (guard)
                apply(*guard, answer);
        });
    });
}

} // namespace

// The folder is asked for once here; copying and opening both use this stored path.
PermissionSettingsViewModel::PermissionSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies), m_directoryPath(dependencies.documentsFolder())
{
}

void PermissionSettingsViewModel::refreshPermissionStatus()
{
    // The two reads are separate tasks, so either flag may update first.
    const QPointer<PermissionSettingsViewModel> guard(this);
    readOffMain(guard, [] { return PermissionManager::checkAccessibilityPermission(); },
                [](PermissionSettingsViewModel& model, bool granted) { model.setAccessibilityEnabled(granted); });
    readOffMain(guard, [] { return PermissionManager::microphoneAuthorizationStatus() == MicrophoneAccess::Authorized; },
                [](PermissionSettingsViewModel& model, bool granted) { model.setMicrophoneEnabled(granted); });
}

void PermissionSettingsViewModel::openPermissionGuide(const QString& step)
{
    // The signal goes out even when the guide is already open, so a new starting step still
    // reaches its listeners.
    m_permissionGuideStartStep = step;
    m_showPermissionGuide = true;
    Q_EMIT permissionGuideChanged();
}

void PermissionSettingsViewModel::permissionGuideClosed()
{
    if (m_showPermissionGuide) {
        m_showPermissionGuide = false;
        Q_EMIT permissionGuideChanged();
    }
    // Runs even if the guide was already marked closed, because the permissions may have changed
    // in the meantime.
    refreshPermissionStatus();
}

void PermissionSettingsViewModel::copyDirectoryPath()
{
    m_dependencies.copyToClipboard(m_directoryPath);
    // A repeated copy while the mark is up emits nothing, as the value is already true.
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
