/*
 * Passes achievement state to and from a SettingsStore that is fetched through a lookup function
 * at each call. Booleans, data and writes go straight through, while the text reading converts the
 * stored object by its kind.
 */
#include "UserDefaultsAchievementStore.h"

#include "util/SettingsManager.h"

#include <QLocale>

// An empty function is replaced by the default lookup, so the other methods call m_userDefaults
// without testing it.
UserDefaultsAchievementStore::UserDefaultsAchievementStore(StoreLookup userDefaults)
    : m_userDefaults(userDefaults ? std::move(userDefaults) : StoreLookup(&SettingsManager::defaults))
{
}

bool UserDefaultsAchievementStore::boolean(const QString& key) const
{
    return m_userDefaults().boolean(key);
}

std::optional<QByteArray> UserDefaultsAchievementStore::data(const QString& key) const
{
    return m_userDefaults().data(key);
}

std::optional<QString> UserDefaultsAchievementStore::string(const QString& key) const
{
    // Reads the stored object itself, because its kind decides the text; dates and data give none.
    const auto value = m_userDefaults().object(key);
    if (!value)
        return std::nullopt;
    struct Visitor {
        std::optional<QString> operator()(const QString& text) const { return text; }
        std::optional<QString> operator()(bool flag) const { return flag ? QStringLiteral("1") : QStringLiteral("0"); }
        std::optional<QString> operator()(qint64 number) const { return QString::number(number); }
        std::optional<QString> operator()(double number) const
        {
            return QString::number(number, 'g', QLocale::FloatingPointShortest);
        }
        std::optional<QString> operator()(const QDateTime&) const { return std::nullopt; }
        std::optional<QString> operator()(const QByteArray&) const { return std::nullopt; }
    };
    return std::visit(Visitor{}, *value);
}

void UserDefaultsAchievementStore::set(const std::optional<SettingsStore::Value>& value, const QString& key)
{
    // The settings store takes the key first, the reverse of this interface's order.
    m_userDefaults().set(key, value);
}
