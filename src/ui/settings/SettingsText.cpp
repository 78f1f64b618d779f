/*
 * Keeps the text form of settings in one place: reads go to the default store, writes go through
 * SettingsManager.
 */
#include "SettingsText.h"

#include "util/SettingsManager.h"

namespace SettingsText {

QString read(const QString& key, const QString& fallback)
{
    return SettingsManager::defaults().string(key).value_or(fallback);
}

// A missing key compares unequal to the text, so it reads as off.
bool isTrue(const QString& key)
{
    return SettingsManager::defaults().string(key) == QStringLiteral("true");
}

// A missing key reads as on, and so does an unexpected text such as "0".
bool isNotFalse(const QString& key)
{
    return SettingsManager::defaults().string(key) != QStringLiteral("false");
}

void write(const QString& key, const QString& value)
{
    SettingsManager::set(SettingsStore::Value(value), key);
}

void writeSwitch(const QString& key, bool on)
{
    write(key, on ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace SettingsText
