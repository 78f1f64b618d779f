#include "DigitGrouping.h"

#include <QStringList>

#include <limits>

namespace {

constexpr int kMostDigits = std::numeric_limits<quint64>::digits10 + 1; // 20

// Digits, not UTF-16 units: a locale's digit may lie beyond the BMP.
int digitCount(const QString& text)
{
    return int(text.toUcs4().size());
}

} // namespace

DigitGrouping DigitGrouping::of(const QLocale& locale)
{
    const QString separator = locale.groupSeparator();
    const DigitGrouping none{.first = kMostDigits, .higher = kMostDigits, .least = 1};
    if (separator.isEmpty() || locale.numberOptions().testFlag(QLocale::OmitGroupSeparator))
        return none; // the C locale, for one
    // The largest count's top group is long enough for any locale's `least`, so Qt writes every
    // group of it; its last group is the first one, the one before it a higher one.
    const QStringList groups = locale.toString(std::numeric_limits<quint64>::max()).split(separator);
    if (groups.size() < 2)
        return none;
    DigitGrouping grouping{.first = digitCount(groups.last()), .least = kMostDigits};
    grouping.higher = groups.size() > 2 ? digitCount(groups[groups.size() - 2]) : kMostDigits;
    if (grouping.first <= 0 || grouping.higher <= 0)
        return none;
    // With a single separator to place, Qt places it right.
    quint64 count = 1;
    for (int digits = 1; digits <= kMostDigits; ++digits, count *= 10) {
        if (digits > grouping.first && locale.toString(count).contains(separator)) {
            grouping.least = digits - grouping.first;
            break;
        }
    }
    return grouping;
}

QString DigitGrouping::apply(quint64 count, const QLocale& locale, const QString& separator) const
{
    QLocale plain = locale;
    plain.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString digits = plain.toString(count);
    if (digits.isEmpty())
        digits = QString::number(count);
    const QList<uint> points = digits.toUcs4();
    const qsizetype size = points.size();
    if (size - first < least)
        return digits;
    QString text;
    for (qsizetype i = 0; i < size; ++i) {
        const qsizetype after = size - i; // digits from this one to the end
        if (i > 0 && after >= first && (after - first) % higher == 0)
            text += separator;
        const char32_t point = points[i];
        text += QString::fromUcs4(&point, 1);
    }
    return text;
}
