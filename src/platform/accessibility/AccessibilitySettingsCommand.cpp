/*
 * Maps the names in a desktop list to the command line that opens that desktop's accessibility
 * settings, program first.
 */
#include "AccessibilitySettingsCommand.h"

namespace AccessibilitySettingsCommand {

std::optional<QStringList> forDesktop(const QString& currentDesktop)
{
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Trimming and upper-casing make the match ignore case and stray blanks: "ubuntu:GNOME"
        // finds nothing for "ubuntu", then matches "GNOME" and gives "gnome-control-center
        // universal-access".
        const QString desktop = name.trimmed().toUpper();
        if (desktop == QLatin1String("GNOME") || desktop == QLatin1String("UNITY"))
            return QStringList{QStringLiteral("gnome-control-center"), QStringLiteral("universal-access")};
        if (desktop == QLatin1String("KDE"))
            return QStringList{QStringLiteral("systemsettings"), QStringLiteral("kcm_access")};
        if (desktop == QLatin1String("XFCE"))
            return QStringList{QStringLiteral("xfce4-accessibility-settings")};
        if (desktop == QLatin1String("MATE"))
            return QStringList{QStringLiteral("mate-at-properties")};
        if (desktop == QLatin1String("X-CINNAMON"))
            return QStringList{QStringLiteral("cinnamon-settings"), QStringLiteral("universal-access")};
    }
    return std::nullopt;
}

} // namespace AccessibilitySettingsCommand
