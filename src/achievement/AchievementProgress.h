#pragma once

#include "achievement/AchievementLevel.h"
#include "achievement/AchievementUnlockRecord.h"

#include <QList>

#include <optional>

// The user's standing for a word total: the highest level it reaches, the next one and the way
// there, beside the stored unlock records (which may name levels above the current one when the
// server's total was higher once). At and past the last level there is no next level,
// remainingWords is 0 and progressRatio 1.
struct AchievementProgress {
    quint64 totalWords = 0;
    std::optional<AchievementLevel> currentLevel;
    std::optional<AchievementLevel> nextLevel;
    quint64 remainingWords = 0;
    double progressRatio = 0; // 0 … 1, from the current level's threshold to the next one's
    QList<AchievementUnlockRecord> unlockedLevels; // ascending by level

    bool operator==(const AchievementProgress&) const = default;
};
