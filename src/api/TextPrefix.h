#pragma once

#include <QString>

// The first count user-perceived characters (grapheme clusters) of a text, for log lines.
QString textPrefix(const QString& text, int count);
