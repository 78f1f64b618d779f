#pragma once

#include <QString>

// A count in the current locale's digits, grouped as the locale groups them, with its own
// separator ("12,345" in English, "12.345" in German, "1000" and "1.234.567" in Spanish); the
// dashboard's word counts.
QString formattedWordCount(quint64 count);
