#include "DoubleText.h"

#include <QLocale>

#include <cmath>

QString doubleText(double value)
{
    // Whole numbers below 2^53 keep their digits and gain ".0"; the rest take the shortest form.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e16)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
