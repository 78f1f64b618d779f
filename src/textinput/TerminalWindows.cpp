#include "TerminalWindows.h"

#include <QSet>

namespace TerminalWindows {

bool isTerminalClass(const QString& windowClass)
{
    static const QSet<QString> classes{
        QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"), QStringLiteral("konsole"),
        QStringLiteral("xfce4-terminal"), QStringLiteral("tilix"),         QStringLiteral("terminator"),
        QStringLiteral("mate-terminal"),  QStringLiteral("alacritty"),     QStringLiteral("kitty"),
        QStringLiteral("xterm"),          QStringLiteral("uxterm"),        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),           QStringLiteral("st-256color"),   QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),      QStringLiteral("terminology"),   QStringLiteral("guake"),
        QStringLiteral("tilda"),          QStringLiteral("wezterm"),       QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("foot"),           QStringLiteral("kgx"),           QStringLiteral("org.gnome.console"),
        QStringLiteral("yakuake"),        QStringLiteral("cool-retro-term"), QStringLiteral("sakura"),
        QStringLiteral("deepin-terminal"), QStringLiteral("io.elementary.terminal"),
    };
    return classes.contains(windowClass.toLower());
}

} // namespace TerminalWindows
