#pragma once

#include "achievement/AchievementLevel.h"
#include "achievement/UnlockMoment.h"
#include "base/Result.h"

#include <QByteArray>
#include <QList>

// That a level was reached: when the sync that first saw it ran, and with which word total.
//
// Stored as one compact JSON array of objects {"level": raw value, "unlockedAt": seconds since
// 2001-01-01 UTC, "totalWords": integer 0 … 2^64 − 1}. Readers ignore other members; a missing
// member, a member of another type, an unknown level, a total that is negative, fractional or
// beyond 64 bits makes the whole array unreadable.
struct AchievementUnlockRecord {
    AchievementLevel level = AchievementLevel::FirstVoice;
    UnlockMoment unlockedAt;
    quint64 totalWords = 0;

    bool operator==(const AchievementUnlockRecord&) const = default;

    // Fails only for a moment that is not a finite number.
    static Result<QByteArray> encodeList(const QList<AchievementUnlockRecord>& records);
    static Result<QList<AchievementUnlockRecord>> decodeList(const QByteArray& data);
};
