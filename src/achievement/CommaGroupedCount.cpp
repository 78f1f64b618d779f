#include "CommaGroupedCount.h"

#include <QLocale>

QString commaGroupedCount(quint64 count)
{
    // The digits are the locale's; the groups of three are ours, since Qt 6.4 applies a locale's
    // minimum grouping digits to every group ("1000,000" under es_ES).
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString digits = locale.toString(count);
    if (digits.isEmpty())
        digits = QString::number(count);
    const QList<uint> points = digits.toUcs4(); // a locale's digit may lie beyond the BMP
    QString text;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0 && (points.size() - i) % 3 == 0)
            text += QLatin1Char(',');
        const char32_t point = points[i];
        text += QString::fromUcs4(&point, 1);
    }
    return text;
}
