#include "CommaGroupedCount.h"

#include <QLocale>

QString commaGroupedCount(quint64 count)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString text = locale.toString(count);
    if (text.isEmpty())
        return QString::number(count);
    const QString separator = locale.groupSeparator();
    if (!separator.isEmpty())
        text.replace(separator, QStringLiteral(","));
    return text;
}
