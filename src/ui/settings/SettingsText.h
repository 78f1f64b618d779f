#pragma once

#include <QString>

// The settings page's reading and writing of the settings store: every value is a text, and a
// switch is on only for the exact text "true" (or, for switches that default to on, off only for
// the exact text "false").
namespace SettingsText {

// The stored text, or the fallback when the key holds no text.
QString read(const QString& key, const QString& fallback);
bool isTrue(const QString& key);
bool isNotFalse(const QString& key);
// Through SettingsManager::set, as text.
void write(const QString& key, const QString& value);
void writeSwitch(const QString& key, bool on);

} // namespace SettingsText
