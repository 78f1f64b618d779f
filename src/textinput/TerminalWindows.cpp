/*
 * Sorts a window into a kind that tells callers which paste and copy keys it takes, or that it is
 * no terminal. The window's class is looked up first in a fixed table; only a class missing there
 * is judged by the accessibility role the caller supplies. No state is kept apart from the
 * constant table, so a caller may ask with the class alone and ask again once it has fetched a
 * role.
 */
#include "TerminalWindows.h"

#include <QHash>

namespace TerminalWindows {

Kind kindOf(const QString& windowClass, const std::optional<QString>& focusedRole)
{
    // Built once, on the first call, and only read afterwards. Keys must be lower case, because
    // the lookup lowers the class before searching: "XTerm" is found as "xterm", while a key
    // written "XTerm" would never match.
    static const QHash<QString, Kind> classes{
        {QStringLiteral("xterm"), Kind::SelectionTerminal},
        {QStringLiteral("uxterm"), Kind::SelectionTerminal},
        {QStringLiteral("urxvt"), Kind::SelectionTerminal},
        {QStringLiteral("rxvt"), Kind::SelectionTerminal},
        {QStringLiteral("rxvt-unicode"), Kind::SelectionTerminal},
        {QStringLiteral("st"), Kind::SelectionTerminal},
        {QStringLiteral("st-256color"), Kind::SelectionTerminal},
        {QStringLiteral("gnome-terminal"), Kind::ChordTerminal},
        {QStringLiteral("gnome-terminal-server"), Kind::ChordTerminal},
        {QStringLiteral("xfce4-terminal"), Kind::ChordTerminal},
        {QStringLiteral("lxterminal"), Kind::ChordTerminal},
        {QStringLiteral("terminator"), Kind::ChordTerminal},
        {QStringLiteral("tilix"), Kind::ChordTerminal},
        {QStringLiteral("mate-terminal"), Kind::ChordTerminal},
        {QStringLiteral("guake"), Kind::ChordTerminal},
        {QStringLiteral("tilda"), Kind::ChordTerminal},
        {QStringLiteral("sakura"), Kind::ChordTerminal},
        {QStringLiteral("kgx"), Kind::ChordTerminal},
        {QStringLiteral("org.gnome.console"), Kind::ChordTerminal},
        {QStringLiteral("io.elementary.terminal"), Kind::ChordTerminal},
        {QStringLiteral("deepin-terminal"), Kind::ChordTerminal},
        {QStringLiteral("konsole"), Kind::ChordTerminal},
        {QStringLiteral("yakuake"), Kind::ChordTerminal},
        {QStringLiteral("qterminal"), Kind::ChordTerminal},
        {QStringLiteral("cool-retro-term"), Kind::ChordTerminal},
        {QStringLiteral("terminology"), Kind::ChordTerminal},
        {QStringLiteral("alacritty"), Kind::ChordTerminal},
        {QStringLiteral("kitty"), Kind::ChordTerminal},
        {QStringLiteral("wezterm"), Kind::ChordTerminal},
        {QStringLiteral("org.wezfurlong.wezterm"), Kind::ChordTerminal},
        {QStringLiteral("foot"), Kind::ChordTerminal},
    };
    // A listed class wins over the role: "kitty" gives ChordTerminal even if the role passed with
    // it is "text".
    if (const auto known = classes.constFind(windowClass.toLower()); known != classes.cend())
        return *known;
    // Without a role nothing rules a terminal out, so the answer stays Unknown and not
    // NotTerminal.
    if (!focusedRole)
        return Kind::Unknown;
    // The role is compared exactly, case included. An unlisted class with the role "terminal"
    // gives SelectionTerminal; with "text", or an empty but present role, it gives NotTerminal.
    return *focusedRole == QLatin1String("terminal") ? Kind::SelectionTerminal : Kind::NotTerminal;
}

// False covers Unknown as well as NotTerminal, so a caller that must be sure no terminal is there
// has to compare with NotTerminal itself.
bool isTerminal(Kind kind)
{
    return kind == Kind::ChordTerminal || kind == Kind::SelectionTerminal;
}

} // namespace TerminalWindows
