#include "CommaGroupedCount.h"

#include "util/DigitGrouping.h"

QString commaGroupedCount(quint64 count)
{
    return DigitGrouping::thousands().apply(count, QLocale(), QStringLiteral(","));
}
