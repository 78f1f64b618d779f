#pragma once

#include <QList>
#include <QPair>
#include <QString>

class SettingsStore;

// The settings every part of the system may rely on after start-up: each key of the table that
// holds no text gets its default text; a present value is kept (an empty text too), except that
// the old engine type "16k_zh" becomes "16k_zh_en_2.0" at every start.
namespace StartupDefaults {

// The keys and their defaults, in the order they are visited.
const QList<QPair<QString, QString>>& table();

void write(SettingsStore& settings);

} // namespace StartupDefaults
