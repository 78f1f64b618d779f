#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// The moment of an unlock record: seconds, with fraction, since 2001-01-01 00:00:00 UTC, the
// form the records are stored in. A moment read from storage keeps the number exactly as it was
// written there, so writing the records again reproduces it byte for byte.
class UnlockMoment {
public:
    UnlockMoment() = default;
    // An invalid date gives a moment that cannot be stored (jsonNumber() is none).
    static UnlockMoment fromDateTime(const QDateTime& dateTime);
    static UnlockMoment fromSecondsSinceReferenceDate(double seconds);
    // A JSON number literal ("818899200", "-1.5e3"); none for other text or a value beyond double.
    static std::optional<UnlockMoment> fromJsonNumber(const QByteArray& literal);

    double secondsSinceReferenceDate() const { return m_seconds; }
    // In UTC, to the millisecond; invalid when the moment is not a finite number.
    QDateTime toDateTime() const;
    // The number to store: the text it was read from, else the shortest text that reads back as
    // the same double; none when it is not a finite number.
    std::optional<QByteArray> jsonNumber() const;

    // Moments are equal when their numbers are, however they were written.
    bool operator==(const UnlockMoment& other) const { return m_seconds == other.m_seconds; }

    // 2001-01-01 00:00:00 UTC in seconds since 1970.
    static constexpr qint64 ReferenceDateUnixSeconds = 978307200;

private:
    double m_seconds = 0;
    QByteArray m_literal; // as read; empty for a moment made here
};
