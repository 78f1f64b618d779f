#pragma once

#include <QLocale>
#include <QString>

// How the digits of a count are grouped from the right: a first group of `first` digits, then
// groups of `higher` digits, and no separator at all unless at least `least` digits stand before
// the first one (Spanish writes 1000 but 12.345, Hindi 12,34,567). Counts are grouped here, not by
// QLocale: Qt 6.4 applies `least` to every group and writes "1234.567" under es_ES.
struct DigitGrouping {
    int first = 3;
    int higher = 3;
    int least = 1;

    // By threes in every locale.
    static DigitGrouping thousands() { return {}; }
    // The locale's own grouping, read from the groups Qt writes where it writes them right; none
    // where the locale's options omit the separator.
    static DigitGrouping of(const QLocale& locale);

    // The count in the locale's digits, grouped so with `separator`.
    QString apply(quint64 count, const QLocale& locale, const QString& separator) const;
};
