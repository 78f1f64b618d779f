/*
 * Prints a finite double with std::to_chars, which picks the fewest digits that read back exactly,
 * and adds a fraction to whole values.
 */
#include "DecimalText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace DecimalText {

QString shortest(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // The largest double has 309 integral digits.
    std::array<char, 400> buffer{};
    // Small values need the most room: 5e-324 takes 326 characters, which still fits.
    const std::to_chars_result written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace DecimalText
