#include "JsonInteger.h"

#include <QVariant>

#include <cmath>

namespace JsonInteger {

namespace {

// Wide enough for every value of qint64 and quint64 alike.
using Wide = __int128;
// More digits than any 64-bit value has.
constexpr int kMaxDigits = 20;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The exact value of a JSON number's text when it is a whole number of at most kMaxDigits digits.
std::optional<Wide> wholeNumber(QByteArrayView text)
{
    text = text.trimmed();
    const bool negative = text.startsWith('-');
    qsizetype at = negative ? 1 : 0;
    QByteArray digits; // integer and fraction digits, without the point
    qsizetype fractionDigits = 0;
    const qsizetype integerStart = at;
    while (at < text.size() && isDigit(text[at]))
        digits += text[at++];
    if (at == integerStart || (text[integerStart] == '0' && at - integerStart > 1))
        return std::nullopt;
    if (at < text.size() && text[at] == '.') {
        const qsizetype fractionStart = ++at;
        while (at < text.size() && isDigit(text[at]))
            digits += text[at++];
        fractionDigits = at - fractionStart;
        if (fractionDigits == 0)
            return std::nullopt;
    }
    qint64 exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            ++at;
        const qsizetype exponentStart = at;
        while (at < text.size() && isDigit(text[at])) {
            if (exponent < 100000)
                exponent = exponent * 10 + (text[at] - '0');
            ++at;
        }
        if (at == exponentStart)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (at != text.size())
        return std::nullopt;

    // value = digits × 10^scale
    qint64 scale = exponent - fractionDigits;
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    digits = digits.sliced(first);
    while (!digits.isEmpty() && digits.back() == '0') {
        digits.chop(1);
        ++scale;
    }
    if (digits.isEmpty())
        return Wide(0);
    if (scale < 0 || digits.size() + scale > kMaxDigits)
        return std::nullopt;
    Wide magnitude = 0;
    for (const char c : digits)
        magnitude = magnitude * 10 + (c - '0');
    for (qint64 i = 0; i < scale; ++i)
        magnitude *= 10;
    return negative ? -magnitude : magnitude;
}

// A number built in code: QJsonValue keeps integers of 64 bits exactly, anything else as a double.
std::optional<Wide> wholeNumber(const QJsonValue& value)
{
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong)
        return Wide(number.toLongLong());
    const double d = value.toDouble();
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) >= kTwoTo64)
        return std::nullopt;
    return d < 0 ? -Wide(-d) : Wide(d);
}

} // namespace

template <Integer T>
std::optional<T> read(const JsonNode& node, T lowest, T highest)
{
    if (!node.value.isDouble())
        return std::nullopt;
    const std::optional<Wide> number = node.text.isEmpty() ? wholeNumber(node.value) : wholeNumber(node.text);
    // The text must be the number the parser read: one rounding takes both to the same double.
    if (!number || double(*number) != node.value.toDouble())
        return std::nullopt;
    if (*number < Wide(lowest) || *number > Wide(highest))
        return std::nullopt;
    return T(*number);
}

template std::optional<qint64> read<qint64>(const JsonNode&, qint64, qint64);
template std::optional<quint64> read<quint64>(const JsonNode&, quint64, quint64);
template std::optional<int> read<int>(const JsonNode&, int, int);

} // namespace JsonInteger
