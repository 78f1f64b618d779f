#pragma once

#include <QString>

// What of a text may be typed: a text from a server (a reply, a rewrite, a translation) must
// arrive as text, never as keys or commands. A terminal passes control characters to its program
// and a line break runs the line typed so far, so there every control character (C0 but TAB, C1,
// DEL) goes and each line break (CR, LF, CR LF) becomes a space. Elsewhere the line breaks stay,
// as LF, and the other control characters go. Escape sequences (ESC or CSI, its parameters and
// its final byte) go whole, so nothing of them shows as text either.
namespace TypedText {

enum class Target { Invalid = 0, Field, Terminal };

QString cleaned(const QString& text, Target target);

} // namespace TypedText
