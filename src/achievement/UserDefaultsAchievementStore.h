#pragma once

#include "achievement/AchievementStore.h"

#include <functional>

// The achievement store over the settings store: SettingsStore's Boolean and data readings, and
// its text reading widened to numbers and Booleans. The store is looked up at every call, so a
// store replaced in tests is the one used.
class UserDefaultsAchievementStore : public AchievementStore {
public:
    using StoreLookup = std::function<SettingsStore&()>;

    // By default, SettingsManager::defaults().
    explicit UserDefaultsAchievementStore(StoreLookup userDefaults = {});

    bool boolean(const QString& key) const override;
    std::optional<QByteArray> data(const QString& key) const override;
    std::optional<QString> string(const QString& key) const override;
    void set(const std::optional<SettingsStore::Value>& value, const QString& key) override;

private:
    StoreLookup m_userDefaults;
};
