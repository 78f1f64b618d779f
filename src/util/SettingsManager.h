#pragma once

#include "platform/store/SettingsStore.h"

#include <memory>

// The one handle to the settings store that every component uses.
class SettingsManager {
public:
    SettingsManager() = delete;

    // The login token: the one key kept in the secret store.
    static inline const QString LoginTokenKey = QStringLiteral("/user/jwt");

    // The user's store: settings.json in the configuration folder, the login token in the
    // secret store. Created on first use.
    static SettingsStore& defaults();
    // Where the user's store keeps its values.
    static QString userFilePath();

    // Writes one value; an absent value removes the key.
    static void set(const std::optional<SettingsStore::Value>& value, const QString& key);

    // Keys whose values never reach the settings file.
    static QSet<QString> secretKeys();

    // Replaces the store behind defaults(); tests only. Returns the previous store.
    static std::shared_ptr<SettingsStore> replaceDefaultsForTesting(std::shared_ptr<SettingsStore> store);
};
