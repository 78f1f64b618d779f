/*
 * Converts a moment between QDateTime, a double of seconds and JSON number text. The double serves
 * comparison and dates; the literal is filled only by fromJsonNumber() and, when there is one, is
 * what jsonNumber() returns.
 */
#include "UnlockMoment.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

UnlockMoment UnlockMoment::fromDateTime(const QDateTime& dateTime)
{
    // NaN carries the invalidity onward: jsonNumber() gives none for it, and such a moment does
    // not even equal itself.
    if (!dateTime.isValid())
        return fromSecondsSinceReferenceDate(std::nan(""));
    // Subtracts as integers before dividing, so 978307201500 ms gives 1500 and then 1.5 seconds.
    const qint64 milliseconds = dateTime.toMSecsSinceEpoch() - ReferenceDateUnixSeconds * 1000;
    return fromSecondsSinceReferenceDate(static_cast<double>(milliseconds) / 1000.0);
}

UnlockMoment UnlockMoment::fromSecondsSinceReferenceDate(double seconds)
{
    UnlockMoment moment;
    moment.m_seconds = seconds;
    return moment;
}

std::optional<UnlockMoment> UnlockMoment::fromJsonNumber(const QByteArray& literal)
{
    static const QRegularExpression grammar(
        QRegularExpression::anchoredPattern(QStringLiteral("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?")));
    if (!grammar.match(QString::fromLatin1(literal)).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = literal.toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    UnlockMoment moment = fromSecondsSinceReferenceDate(seconds);
    moment.m_literal = literal;
    return moment;
}

QDateTime UnlockMoment::toDateTime() const
{
    // About 270 000 years either way: far inside what QDateTime and qint64 hold.
    constexpr double kLimitMilliseconds = 8.64e18 / 1000;
    const double milliseconds = std::round(m_seconds * 1000.0) + double(ReferenceDateUnixSeconds) * 1000.0;
    // Must come before the cast below, since converting a double outside qint64's range is
    // undefined.
    if (!std::isfinite(milliseconds) || std::abs(milliseconds) > kLimitMilliseconds)
        return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), Qt::UTC);
}

std::optional<QByteArray> UnlockMoment::jsonNumber() const
{
    if (!m_literal.isEmpty())
        return m_literal;
    if (!std::isfinite(m_seconds))
        return std::nullopt;
    return QByteArray::number(m_seconds, 'g', QLocale::FloatingPointShortest);
}
