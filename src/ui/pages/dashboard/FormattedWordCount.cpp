/*
 * The default-constructed locale supplies digits, grouping and separator alike.
 */
#include "FormattedWordCount.h"

#include "util/DigitGrouping.h"

QString formattedWordCount(quint64 count)
{
    const QLocale locale;
    return DigitGrouping::of(locale).apply(count, locale, locale.groupSeparator());
}
