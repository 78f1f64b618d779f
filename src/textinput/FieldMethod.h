#pragma once

#include "textinput/TerminalWindows.h"

// Which way a text goes into the focused field once the bus did not take it, from what the
// window and the bus told of the field. A password never goes through the clipboard, whose
// history managers keep it: it is typed by keys, or not at all. A field the bus knows cannot
// take text would read a paste and insert nothing, reported as typed: the text is left on the
// clipboard for the user instead, as wherever no key may go out or no field is there to paste into.
namespace FieldMethod {

enum class Method {
    Invalid = 0,
    Keys,             // typed key by key
    Refuse,           // nothing typed, and the text not left anywhere
    LeaveOnClipboard, // nothing typed; the text waits on the clipboard
    TerminalPaste,    // pasted as the terminal's family takes it
    Paste,            // the paste chord
};

struct Field {
    TerminalWindows::Kind kind = TerminalWindows::Kind::Unknown;
    bool keysBlocked = false;    // another client holds the keyboard: a key would reach it
    bool ownApplication = false; // a window of this process, which answers only after we return
    bool readOnly = false;       // the bus named the focused field, and it is not editable
    bool password = false;       // the bus named it a password field
    bool syntheticInput = true;  // the server takes synthetic keys
};

Method choose(const Field& field);

} // namespace FieldMethod
