#pragma once

#include <QColor>
#include <QString>

// A colour from a hex text such as "7ED321", "#FFF" or "80FF0000" (AARRGGBB). Never fails: a text
// of any other length than 3, 6 or 8 characters (after trimming non-alphanumerics from both ends)
// gives the almost invisible near-black rgba(1, 1, 0, 1/255) instead of an error.
// Pure function, safe on any thread.
QColor colorFromHex(const QString& text);
