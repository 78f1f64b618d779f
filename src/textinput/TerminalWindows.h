#pragma once

#include <QString>

// Terminal emulators, known by the class of their window's WM_CLASS. Their accessible text is the
// screen, not a field, and Control+C there interrupts the running program: they paste and copy
// with Control+Shift+V and Control+Shift+C.
namespace TerminalWindows {

// Case-insensitive.
bool isTerminalClass(const QString& windowClass);

} // namespace TerminalWindows
