#pragma once

#include "achievement/AchievementProgress.h"

// What a sync did: the progress afterwards, the levels it recorded for the first time
// (ascending) and the one level its caller may celebrate, if any.
struct AchievementSyncResult {
    AchievementProgress progress;
    QList<AchievementLevel> newlyUnlockedLevels;
    std::optional<AchievementLevel> celebratableLevel;

    bool operator==(const AchievementSyncResult&) const = default;
};
