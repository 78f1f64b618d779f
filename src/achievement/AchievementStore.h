#pragma once

#include "platform/store/SettingsStore.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The keyed storage the achievement service keeps its state in.
class AchievementStore {
public:
    virtual ~AchievementStore() = default;

    // The Boolean under the key; false when absent.
    virtual bool boolean(const QString& key) const = 0;
    // The data under the key; none when absent or of another kind.
    virtual std::optional<QByteArray> data(const QString& key) const = 0;
    // The text under the key, a stored number or Boolean as its text ("12", true "1", false "0");
    // none when absent or of another kind.
    virtual std::optional<QString> string(const QString& key) const = 0;
    // Stores the value; none removes the key.
    virtual void set(const std::optional<SettingsStore::Value>& value, const QString& key) = 0;
};
