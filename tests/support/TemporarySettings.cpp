/*
 * Puts a new store behind the settings defaults and later hands back the one that the swap
 * returned, so nested instances must end in reverse order.
 */
#include "support/TemporarySettings.h"

#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"

// The member order matters: filePath() reads m_folder, which must exist before m_store is made.
TemporarySettings::TemporarySettings()
    : m_folder(TestEnvironment::home() + QStringLiteral("/settings-XXXXXX")),
      m_store(std::make_shared<SettingsStore>(SettingsStore::Options{.filePath = filePath()})),
      m_previous(SettingsManager::replaceDefaultsForTesting(m_store))
{
}

TemporarySettings::~TemporarySettings()
{
    SettingsManager::replaceDefaultsForTesting(m_previous);
}

QString TemporarySettings::filePath() const
{
    return m_folder.filePath(QStringLiteral("settings.json"));
}
