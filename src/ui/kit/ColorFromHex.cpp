/*
 * Turns hex text into a colour in three steps: trim both ends, read the rest as a number, then
 * choose the channel layout by the number of characters. Value and length are worked out
 * separately from the same trimmed text, so the length alone decides between a parsed colour and
 * the fallback.
 */
#include "ui/kit/ColorFromHex.h"

#include <QTextBoundaryFinder>

#include <cstdint>
#include <limits>

namespace {

bool isAlphanumeric(char32_t c)
{
    // Accepts letters, marks and numbers of any script, which is wider than the hex digits, so
    // trimming keeps a trailing "Z".
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Only the ends are trimmed: an inner space stays and makes the length count wrong on purpose.
QString trimmed(const QString& text)
{
    // Whole code points are tested, so a character outside the basic plane is not split into
    // surrogates.
    const QList<uint> codePoints = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = codePoints.size();
    while (first < last && !isAlphanumeric(codePoints[first]))
        ++first;
    // The kept range is [first, last); text without any alphanumeric shrinks to an empty range.
    while (last > first && !isAlphanumeric(codePoints[last - 1]))
        --last;
    const QList<uint> kept = codePoints.mid(first, last - first);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads an unsigned 64-bit hex number with an optional 0x prefix up to the first non-digit;
// no digit gives 0 and an overflow saturates to all ones.
std::uint64_t scanHex(const QString& text)
{
    // The prefix is skipped for the value but still counted by characterCount(), so "0xFFF" has
    // five characters and gets the fallback.
    qsizetype i = 0;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        i = 2;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            break;
        // Tested before the shift, which would push the top four bits out. Without leading zeros,
        // sixteen digits fit and the seventeenth sets the flag.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            overflow = true;
        value = (value << 4) | std::uint64_t(digit);
    }
    return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

// User-perceived characters (grapheme clusters), not code units.
int characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder returns -1 after the last boundary, which ends the loop.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

int channel(std::uint64_t value)
{
    // The mask keeps each argument within the 0 to 255 that QColor accepts.
    return int(value & 0xFF);
}

} // namespace

QColor colorFromHex(const QString& text)
{
    const QString digits = trimmed(text);
    const std::uint64_t v = scanHex(digits);
    switch (characterCount(digits)) {
    case 3:
        // Multiplying by 17 doubles a digit, 0xF to 0xFF: "F80" gives 255, 136, 0.
        return QColor(channel((v >> 8) * 17), channel(((v >> 4) & 0xF) * 17), channel((v & 0xF) * 17), 255);
    case 6:
        return QColor(channel(v >> 16), channel(v >> 8), channel(v), 255);
    case 8:
        // Alpha comes from the top byte: "80FF0000" is red with alpha 128.
        return QColor(channel(v >> 16), channel(v >> 8), channel(v), channel(v >> 24));
    default:
        return QColor(1, 1, 0, 1);
    }
}
