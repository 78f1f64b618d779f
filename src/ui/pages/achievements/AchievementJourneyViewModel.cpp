/*
 * Words one achievement snapshot for display and carries out sharing. The texts are derived from
 * m_progress on each read, and since that is const, newer progress needs a new model. share() has
 * to run first: it fills m_shareText, and the copy and mail actions do nothing while that is
 * empty.
 */
#include "AchievementJourneyViewModel.h"

#include "achievement/AchievementDayText.h"
#include "achievement/AchievementShareService.h"
#include "achievement/CommaGroupedCount.h"
#include "platform/x11/Pasteboard.h"
#include "ui/pages/achievements/AchievementSharePicker.h"
#include "util/MailUrl.h"

#include <QDesktopServices>
#include <QVariantMap>

AchievementJourneyViewModel::Dependencies AchievementJourneyViewModel::Dependencies::standard()
{
    // Pasteboard::general() is called only when a copy takes place, not when the dependencies are
    // made. The explicit return type makes the lambda yield the reference itself.
    return {
        .now = [] { return QDateTime::currentDateTime(); },
        .pasteboard = [] () -> Pasteboard& { return Pasteboard::general(); },
        .openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); },
    };
}

AchievementJourneyViewModel::AchievementJourneyViewModel(AchievementProgress progress, Dependencies dependencies,
                                                         QObject* parent)
    : QObject(parent), m_progress(std::move(progress)), m_dependencies(std::move(dependencies))
{
}

QString AchievementJourneyViewModel::currentTitle() const
{
    return m_progress.currentLevel ? AchievementLevels::title(*m_progress.currentLevel) : QStringLiteral("尚未解锁");
}

QString AchievementJourneyViewModel::totalText() const
{
    return QStringLiteral("累计转写 ") + commaGroupedCount(m_progress.totalWords) + QStringLiteral(" 字");
}

QString AchievementJourneyViewModel::nextLevelText() const
{
    // Without a next level there is nothing left to count, so remainingWords is not read.
    if (!m_progress.nextLevel)
        return QStringLiteral("你已经完成全部声音里程碑。");
    return QStringLiteral("距离「") + AchievementLevels::title(*m_progress.nextLevel) + QStringLiteral("」还差 ")
        + commaGroupedCount(m_progress.remainingWords) + QStringLiteral(" 字");
}

QString AchievementJourneyViewModel::milestoneText() const
{
    return m_progress.currentLevel ? AchievementLevels::milestoneText(*m_progress.currentLevel) : QString();
}

QVariantList AchievementJourneyViewModel::rows() const
{
    QVariantList rows;
    for (AchievementLevel level : AchievementLevels::allCases()) {
        const auto record = std::find_if(m_progress.unlockedLevels.begin(), m_progress.unlockedLevels.end(),
                                         [level](const AchievementUnlockRecord& r) { return r.level == level; });
        // An unlock record decides this, not a comparison of totalWords with the threshold. A
        // level with a record therefore still shows as reached when the snapshot's total is 0.
        const bool reached = record != m_progress.unlockedLevels.end();
        // Every level gets a row, locked ones included. The record may be dereferenced only when
        // reached is true, as it is the end iterator otherwise.
        rows.append(QVariantMap{
            {QStringLiteral("level"), AchievementLevels::rawValue(level)},
            {QStringLiteral("title"), AchievementLevels::title(level)},
            {QStringLiteral("reached"), reached},
            {QStringLiteral("dateText"),
             reached ? achievementDayText(record->unlockedAt.toDateTime()) : QStringLiteral("未达成")},
            {QStringLiteral("milestoneText"), AchievementLevels::milestoneText(level)},
            {QStringLiteral("thresholdText"),
             QStringLiteral("阈值：") + commaGroupedCount(AchievementLevels::threshold(level)) + QStringLiteral(" 字")},
        });
    }
    return rows;
}

void AchievementJourneyViewModel::share()
{
    if (!m_progress.currentLevel)
        return;
    // Stored before the picker is presented, because without a focused window mailShareText() runs
    // inside the next call and reads it. The text keeps this day even if the user picks a choice
    // after midnight.
    m_shareText = AchievementShareService::shareText(*m_progress.currentLevel, m_progress.totalWords, m_dependencies.now());
    // Both functions are used before this call returns, so capturing this needs no lifetime guard.
    AchievementSharePicker::presentSharePicker([this] { Q_EMIT sharePickerRequested(); }, [this] { mailShareText(); });
}

void AchievementJourneyViewModel::copyShareText()
{
    if (!m_shareText.isEmpty())
        m_dependencies.pasteboard().setString(m_shareText);
}

void AchievementJourneyViewModel::mailShareText()
{
    if (m_shareText.isEmpty())
        return;
    // Handed over as the fallback for a mail that does not open; the false result then becomes the
    // mailUnavailable signal.
    const auto copy = [this](const QString& text) { m_dependencies.pasteboard().setString(text); };
    if (!MailUrl::openOrCopy(m_shareText, m_dependencies.openUrl, copy))
        Q_EMIT mailUnavailable();
}
