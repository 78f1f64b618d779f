#pragma once

#include <QString>

// Values as the log lines write them.
namespace LogText {

// "true" or "false". (Numbers: DecimalText.)
QString boolean(bool value);

// "长度 N": a text the log must not show (the user's words, personal fields) by its number of
// characters (code points, not UTF-16 units).
QString length(const QString& text);

// The message as one line that cannot pass for another: control characters (C0, DEL, C1), the
// line and paragraph separators and the bidi controls become escapes ("\n", "\r", "\t", else
// "\u" and four lower-case hex digits, "\u202e"). Everything else stays as it is, a backslash
// too, so that the JSON texts in messages read as they were written.
QString oneLine(const QString& message);

// The text with its bidi controls (the embeddings, overrides, isolates and directional marks
// above) left out: for a text of our own making, such as a locale's date, that must read the
// same in a line of any direction.
QString withoutBidiControls(const QString& text);

} // namespace LogText
