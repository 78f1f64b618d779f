/*
 * Formats a count in the default locale, with plain digits as fallback.
 */
#include "FormattedWordCount.h"

#include <QLocale>

QString formattedWordCount(quint64 count)
{
    const QString text = QLocale().toString(count);
    return text.isEmpty() ? QString::number(count) : text;
}
