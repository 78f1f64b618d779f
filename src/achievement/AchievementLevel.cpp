/*
 * Keeps the names, thresholds and texts of the achievement levels in one static table and answers
 * the level queries from it. A level's enum value, less one, is its row, so the enum and the table
 * must stay in step. The list of levels is built once from the table's size, and the searches by
 * stored name and by word total walk that list.
 */
#include "AchievementLevel.h"

namespace {

struct LevelInfo {
    const char* rawValue;
    QString title;
    quint64 threshold;
    QString milestoneText;
};

// In declaration order: the level with value n is entry n - 1.
const QList<LevelInfo>& table()
{
    // Rows must rise by threshold, since callers take the last level reached as the highest.
    static const QList<LevelInfo> levels = {
        {"firstVoice", QStringLiteral("初声"), 300, QStringLiteral("第一次稳定落地的表达，已经开始了。")},
        {"sentence", QStringLiteral("成句"), 1000, QStringLiteral("你的声音，开始更完整地抵达屏幕。")},
        {"page", QStringLiteral("成页"), 3000, QStringLiteral("你的表达，开始成页。")},
        {"chapter", QStringLiteral("成章"), 10000, QStringLiteral("很多次没有被打断的想法，已经沉淀成章。")},
        {"volume", QStringLiteral("成册"), 30000, QStringLiteral("稳定的表达，开始积累成册。")},
        {"scroll", QStringLiteral("成卷"), 100000, QStringLiteral("你已经建立起一种属于自己的输入方式。")},
        {"book", QStringLiteral("成书"), 300000, QStringLiteral("这不只是效率，更是一种持续输出的能力。")},
        {"echo", QStringLiteral("回响"), 1000000, QStringLiteral("你的表达，已经留下足够长久的回响。")},
    };
    return levels;
}

const LevelInfo& info(AchievementLevel level)
{
    // Page has the value 3, so it reads row 2 with the threshold 3000. The index is not
    // range-checked: only declared levels may come here.
    return table()[static_cast<int>(level) - 1];
}

} // namespace

namespace AchievementLevels {

const QList<AchievementLevel>& allCases()
{
    static const QList<AchievementLevel> levels = [] {
        QList<AchievementLevel> all;
        for (int value = 1; value <= table().size(); ++value)
            all.append(static_cast<AchievementLevel>(value));
        return all;
    }();
    return levels;
}

QString rawValue(AchievementLevel level)
{
    return QString::fromLatin1(info(level).rawValue);
}

std::optional<AchievementLevel> fromRawValue(const QString& text)
{
    // The match is exact and case-sensitive: "FirstVoice" finds nothing.
    for (AchievementLevel level : allCases()) {
        if (rawValue(level) == text)
            return level;
    }
    return std::nullopt;
}

QString title(AchievementLevel level)
{
    return info(level).title;
}

quint64 threshold(AchievementLevel level)
{
    return info(level).threshold;
}

QString milestoneText(AchievementLevel level)
{
    return info(level).milestoneText;
}

QString achievedTitle(AchievementLevel level)
{
    return QStringLiteral("已达成「") + title(level) + QStringLiteral("」");
}

std::optional<AchievementLevel> next(AchievementLevel level)
{
    // Echo is 8, so one more would give 9, a level without a row.
    if (level == AchievementLevel::Echo)
        return std::nullopt;
    return static_cast<AchievementLevel>(static_cast<int>(level) + 1);
}

QList<AchievementLevel> levelsReached(quint64 totalWords)
{
    QList<AchievementLevel> reached;
    for (AchievementLevel level : allCases()) {
        // The threshold itself counts: 300 words reach FirstVoice, 299 reach nothing.
        if (threshold(level) <= totalWords)
            reached.append(level);
    }
    return reached;
}

} // namespace AchievementLevels
