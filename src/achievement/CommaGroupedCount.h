#pragma once

#include <QString>

// A count in the current locale's digits, grouped by threes with "," whatever the locale's own
// separator and grouping ("1,000" and "1,234,567" under German and Spanish too); the word counts
// of the achievement texts.
QString commaGroupedCount(quint64 count);
