#pragma once

#include <QString>

// A count in the current locale's decimal style, grouped by thousands with "," whatever the
// locale's own separator ("1,234,567" under German too); the word counts of the achievement texts.
QString commaGroupedCount(quint64 count);
