#include "ThemeIcon.h"

#include <QHash>
#include <QStandardPaths>

namespace ThemeIcon {

namespace {

// The folder of that name in every system data folder, after those already listed.
QStringList withSystemFolders(QStringList paths, const QString& name)
{
    for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, name,
                                                           QStandardPaths::LocateDirectory)) {
        if (!paths.contains(folder))
            paths.append(folder);
    }
    return paths;
}

void ensureTheme()
{
    static const bool once = [] {
        // Without a desktop platform theme (offscreen, a bare X session) Qt searches no system
        // folder at all.
        QIcon::setThemeSearchPaths(withSystemFolders(QIcon::themeSearchPaths(), QStringLiteral("icons")));
        QIcon::setFallbackSearchPaths(withSystemFolders(QIcon::fallbackSearchPaths(), QStringLiteral("pixmaps")));
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace

QIcon named(const QString& iconName)
{
    if (iconName.isEmpty())
        return {};
    ensureTheme();
    return QIcon::fromTheme(iconName);
}

QString iconNameForSymbol(const QString& symbolName)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("globe"), QStringLiteral("preferences-desktop-locale")},
        {QStringLiteral("character.bubble"), QStringLiteral("accessories-character-map")},
        {QStringLiteral("textformat"), QStringLiteral("format-text-bold")},
        {QStringLiteral("app"), QStringLiteral("application-x-executable")},
    };
    return table.value(symbolName);
}

QIcon forSymbol(const QString& symbolName)
{
    return named(iconNameForSymbol(symbolName));
}

QIcon genericApplication()
{
    return named(QStringLiteral("application-x-executable"));
}

IconThemeLookup::Folders searchFolders()
{
    ensureTheme();
    // Afresh: a data folder made after the first look counts too.
    return {
        .themeBases = withSystemFolders(QIcon::themeSearchPaths(), QStringLiteral("icons")),
        .themeName = QIcon::themeName(),
        .pixmapFolders = withSystemFolders(QIcon::fallbackSearchPaths(), QStringLiteral("pixmaps")),
    };
}

} // namespace ThemeIcon
