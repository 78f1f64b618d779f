#pragma once

#include "achievement/AchievementLevel.h"

#include <ostream>

// Level names in test failures.
inline void PrintTo(AchievementLevel level, std::ostream* out)
{
    *out << AchievementLevels::rawValue(level).toStdString();
}
