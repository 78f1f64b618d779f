/*
 * Creates the settings store on first use and hands out references to it. storeMutex guards only
 * the pointer: defaults() releases it before the caller touches the store.
 */
#include "SettingsManager.h"

#include "platform/store/AppPaths.h"
#include "util/Logger.h"

#include <QMutex>

namespace {

QMutex storeMutex;
std::shared_ptr<SettingsStore> currentStore; // guarded by storeMutex

// Runs with storeMutex held, so nothing here may call defaults(): the mutex is not recursive and
// the thread would deadlock.
std::shared_ptr<SettingsStore> createUserStore()
{
    const QString folder = AppPaths::configuration();
    return std::make_shared<SettingsStore>(SettingsStore::Options{
        .filePath = SettingsManager::userFilePath(),
        .secrets = SecretStore::createDefault(folder),
        .secretKeys = SettingsManager::secretKeys(),
        .warning = [](const QString& message) { VLOG_WARNING(QStringLiteral("[Settings] ") + message); },
    });
}

} // namespace

SettingsStore& SettingsManager::defaults()
{
    QMutexLocker lock(&storeMutex);
    if (!currentStore)
        currentStore = createUserStore();
    return *currentStore;
}

QString SettingsManager::userFilePath()
{
    return AppPaths::configuration() + QStringLiteral("/settings.json");
}

void SettingsManager::set(const std::optional<SettingsStore::Value>& value, const QString& key)
{
    defaults().set(key, value);
}

QSet<QString> SettingsManager::secretKeys()
{
    return {LoginTokenKey};
}

std::shared_ptr<SettingsStore> SettingsManager::replaceDefaultsForTesting(std::shared_ptr<SettingsStore> store)
{
    QMutexLocker lock(&storeMutex);
    // After a null argument the next defaults() builds the user's store again. References handed
    // out earlier need the returned store kept alive.
    std::swap(currentStore, store);
    return store;
}
