#pragma once

#include <QString>

// The first count user-perceived characters (grapheme clusters) of a text.
QString textPrefix(const QString& text, int count);
