#pragma once

#include <QString>

// A count in the current locale's decimal style with the locale's own grouping separator
// ("12,345" in English, "12.345" in German); the dashboard's word counts.
QString formattedWordCount(quint64 count);
