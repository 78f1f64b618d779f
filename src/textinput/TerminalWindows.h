#pragma once

#include <QString>

#include <optional>

// Terminal emulators, and how each family takes text. A terminal's accessible text is its
// screen, not a field, and Control+C there interrupts the running program. One is known by the
// class of its window's WM_CLASS (case-insensitive) or, for a class not listed, by the
// accessibility role of its focused element ("terminal"): one rule for both.
//   - The xterm family (xterm, rxvt-unicode, st) binds no Control+Shift+V (Debian's xterm passes
//     it on as the byte 0x16) and pastes X's PRIMARY selection on Shift+Insert. It has no copy
//     chord (Control+Shift+C is Control+C there): its selection already is PRIMARY.
//   - VTE and Qt terminals (gnome-terminal, xfce4-terminal, lxterminal, terminator, konsole, …),
//     alacritty and kitty paste the clipboard on Control+Shift+V and copy on Control+Shift+C.
//   - A terminal known by its role alone pastes PRIMARY on Shift+Insert, which VTE's and
//     Konsole's terminal widgets bind themselves, whatever the application around them binds.
namespace TerminalWindows {

enum class Kind {
    Invalid = 0,
    Unknown,           // nothing says whether it is a terminal
    NotTerminal,       // its focused element answered on the accessibility bus, as no terminal
    ChordTerminal,     // Control+Shift+V and Control+Shift+C on the clipboard
    SelectionTerminal, // Shift+Insert on PRIMARY, no copy chord
};

// focusedRole: the AT-SPI role name of the window's focused element; none when the bus named none.
Kind kindOf(const QString& windowClass, const std::optional<QString>& focusedRole);
bool isTerminal(Kind kind);

} // namespace TerminalWindows
