/*
 * The first test that matches decides, so a password field that is also read-only is typed or
 * refused, never left on the clipboard.
 */
#include "FieldMethod.h"

namespace FieldMethod {

Method choose(const Field& field)
{
    if (field.password)
        return field.keysBlocked || !field.syntheticInput ? Method::Refuse : Method::Keys;
    if (field.keysBlocked || field.ownApplication || field.readOnly)
        return Method::LeaveOnClipboard;
    if (TerminalWindows::isTerminal(field.kind))
        return Method::TerminalPaste;
    return Method::Paste;
}

} // namespace FieldMethod
