#pragma once

#include <QList>
#include <QString>

#include <optional>

// The eight voice milestones, in the order of their thresholds: comparing two levels compares
// their thresholds.
enum class AchievementLevel { FirstVoice = 1, Sentence, Page, Chapter, Volume, Scroll, Book, Echo };

namespace AchievementLevels {

// Every level, lowest first.
const QList<AchievementLevel>& allCases();

// The stored name of a level ("firstVoice", …, "echo"), and back; no level for any other text.
QString rawValue(AchievementLevel level);
std::optional<AchievementLevel> fromRawValue(const QString& text);

// The two-character display name ("初声").
QString title(AchievementLevel level);
// The word total at which the level is reached.
quint64 threshold(AchievementLevel level);
// The level's one-sentence description.
QString milestoneText(AchievementLevel level);
// "已达成「" + title + "」".
QString achievedTitle(AchievementLevel level);

// The level after this one; none after the last.
std::optional<AchievementLevel> next(AchievementLevel level);

// The levels whose threshold is at most the total, lowest first.
QList<AchievementLevel> levelsReached(quint64 totalWords);

} // namespace AchievementLevels
