#pragma once

#include <QString>

namespace ScriptLiteral {

// The text as a single-quoted JavaScript string literal: backslash, both quotes, carriage
// return, line feed and the line and paragraph separators (U+2028, U+2029) escaped with
// backslashes, everything else as it is.
QString quoted(const QString& text);

} // namespace ScriptLiteral
