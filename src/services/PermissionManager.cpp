/*
 * Answers permission questions through replaceable backends and records results in the settings
 * store; the raw microphone status is passed through unrecorded. The microphone answer is stored
 * with its time, and checkMicrophonePermission() reuses that pair until it ages out. The
 * accessibility answer is written on each check but not read back here.
 */
#include "PermissionManager.h"

#include "base/Dispatch.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/audio/MicrophoneAccess.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QMutex>

namespace {

const QString kMicrophoneKey = QStringLiteral("PermissionManager.microphonePermission");
const QString kCheckedTimeKey = QStringLiteral("PermissionManager.microphonePermissionCheckedTime");
const QString kAccessibilityKey = QStringLiteral("PermissionManager.accessibilityPermission");
constexpr qint64 kCacheSeconds = 300;

QMutex backendsMutex;
PermissionManager::Backends overrides; // guarded by backendsMutex; empty members mean the system's

PermissionManager::Backends backends()
{
    QMutexLocker lock(&backendsMutex);
    // Copied under the lock and returned by value, so callers run the backends, which may be slow,
    // without holding the mutex. Gaps are filled in the copy only; the overrides keep their empty
    // members.
    PermissionManager::Backends current = overrides;
    if (!current.microphone)
        current.microphone = &MicrophoneAccess::system();
    if (!current.accessibilityTrusted)
        current.accessibilityTrusted = &AccessibilityTrust::isProcessTrusted;
    if (!current.now)
        current.now = &QDateTime::currentDateTimeUtc;
    return current;
}

// The answer first, then its time.
void storeMicrophone(bool granted, const QDateTime& now)
{
    // In the reverse order, a reader between the two writes could take the old answer for a fresh
    // one.
    SettingsManager::set(SettingsStore::Value(granted), kMicrophoneKey);
    SettingsManager::set(SettingsStore::Value(now), kCheckedTimeKey);
}

} // namespace

void PermissionManager::requestMicrophonePermission(std::function<void(bool granted)> completion)
{
    const Backends system = backends();
    const int status = system.microphone->authorizationStatus();
    VLOG_INFO(QStringLiteral("[PermissionManager] 请求麦克风权限，当前状态: %1").arg(status));
    switch (status) {
    case MicrophoneAccess::Authorized:
        storeMicrophone(true, system.now());
        VLOG_INFO(QStringLiteral("[PermissionManager] 麦克风已授权"));
        completion(true);
        return;
    case MicrophoneAccess::Restricted:
    case MicrophoneAccess::Denied:
        storeMicrophone(false, system.now());
        VLOG_WARNING(QStringLiteral("[PermissionManager] 麦克风权限被拒绝或受限"));
        completion(false);
        return;
    case MicrophoneAccess::NotDetermined:
        VLOG_INFO(QStringLiteral("[PermissionManager] 麦克风权限未决定，请求授权"));
        // The clock is captured rather than a time, so the 300 seconds start when the prompt is
        // answered, not when it opens. The result is stored before the completion is queued, so a
        // check made from the completion can already use it.
        system.microphone->requestAccess([now = system.now, completion = std::move(completion)](bool granted) {
            storeMicrophone(granted, now());
            VLOG_INFO(QStringLiteral("[PermissionManager] 麦克风授权结果: ") + LogText::boolean(granted));
            Dispatch::mainAsync([completion, granted] { completion(granted); });
        });
        return;
    // An unknown status is answered as a refusal but not stored, so the cached answer and its time
    // stay as they were.
    default:
        VLOG_ERROR(QStringLiteral("[PermissionManager] 未知的麦克风权限状态"));
        completion(false);
        return;
    }
}

bool PermissionManager::checkMicrophonePermission()
{
    const Backends system = backends();
    SettingsStore& settings = SettingsManager::defaults();
    const QDateTime now = system.now();
    // Without a stored time the cache does not apply. The limit is 300 * 1000 ms: an answer
    // 299,999 ms old is reused, one 300,000 ms old is asked for again.
    const std::optional<QDateTime> checked = settings.date(kCheckedTimeKey);
    // A time in the future is not trusted: a clock set back would otherwise pin the answer.
    if (checked && *checked <= now && checked->msecsTo(now) < kCacheSeconds * 1000) {
        // Reuse leaves the stored time alone, so frequent checks do not prolong the cache.
        const bool cached = settings.boolean(kMicrophoneKey);
        VLOG_DEBUG(QStringLiteral("[PermissionManager] 使用缓存的麦克风权限状态: ") + LogText::boolean(cached));
        return cached;
    }
    // NotDetermined also counts as not granted here, and that false is cached like a refusal until
    // it expires or a request stores a new answer.
    const bool granted = system.microphone->authorizationStatus() == MicrophoneAccess::Authorized;
    storeMicrophone(granted, now);
    VLOG_INFO(QStringLiteral("[PermissionManager] 重新检查麦克风权限状态: ") + LogText::boolean(granted));
    return granted;
}

bool PermissionManager::checkAccessibilityPermission()
{
    const bool trusted = backends().accessibilityTrusted();
    SettingsManager::set(SettingsStore::Value(trusted), kAccessibilityKey);
    return trusted;
}

int PermissionManager::microphoneAuthorizationStatus()
{
    return backends().microphone->authorizationStatus();
}

PermissionManager::Backends PermissionManager::replaceBackendsForTesting(Backends replacement)
{
    QMutexLocker lock(&backendsMutex);
    // The swap leaves the previous overrides in the parameter, which is returned. Passing them
    // back restores the earlier state; a default-constructed Backends brings the system's answers
    // back.
    std::swap(overrides, replacement);
    return replacement;
}
