/*
 * Compares the levels a word total reaches with the unlock records in the store, adds the missing
 * records and reports the resulting standing. A sync reads the records first, then takes one of
 * two paths: an uninitialised store is filled silently, a later sync also lists the new levels and
 * may name one to celebrate. Both paths end in the same progress calculation, which depends only
 * on its arguments. All lasting state lives in the store, so each sync starts by reading it again.
 */
#include "AchievementService.h"

#include "achievement/UserDefaultsAchievementStore.h"
#include "util/Logger.h"

#include <algorithm>
#include <cmath>

namespace {

void sortByLevel(QList<AchievementUnlockRecord>& records)
{
    // Stable, so records that share a level keep their relative order.
    std::stable_sort(records.begin(), records.end(),
                     [](const AchievementUnlockRecord& a, const AchievementUnlockRecord& b) { return a.level < b.level; });
}

bool hasRecordFor(const QList<AchievementUnlockRecord>& records, AchievementLevel level)
{
    return std::any_of(records.begin(), records.end(),
                       [level](const AchievementUnlockRecord& record) { return record.level == level; });
}

} // namespace

AchievementService& AchievementService::shared()
{
    static AchievementService service(std::make_unique<UserDefaultsAchievementStore>());
    return service;
}

AchievementService::AchievementService(std::unique_ptr<AchievementStore> store) : m_store(std::move(store)) {}

AchievementSyncResult AchievementService::syncProgress(quint64 totalWords, bool allowCelebration, const QDateTime& now)
{
    const QList<AchievementLevel> reached = AchievementLevels::levelsReached(totalWords);
    const Result<QList<AchievementUnlockRecord>> stored = readUnlockRecords();
    // Unreadable records count as none here, but the failed result is kept, because it decides
    // below whether to celebrate.
    QList<AchievementUnlockRecord> records = stored.ok() ? stored.value() : QList<AchievementUnlockRecord>();
    const UnlockMoment moment = UnlockMoment::fromDateTime(now);

    if (!m_store->boolean(InitializedKey)) {
        records = appendUnlockRecords(records, reached, totalWords, moment);
        // Initialised only with its records stored: the next sync then records them silently again.
        if (saveUnlockRecords(records))
            m_store->set(SettingsStore::Value(true), InitializedKey);
        // The reached levels ascend, so the last is the highest. With none reached, nothing is
        // written.
        setLastAcknowledgedLevel(reached.isEmpty() ? std::nullopt : std::optional(reached.last()));
        return {.progress = makeProgress(totalWords, records)};
    }

    QList<AchievementLevel> newLevels;
    for (AchievementLevel level : reached) {
        if (!hasRecordFor(records, level))
            newLevels.append(level);
    }
    if (!newLevels.isEmpty()) {
        // Passing all reached levels adds just the new ones, as those with a record are skipped.
        records = appendUnlockRecords(records, reached, totalWords, moment);
        saveUnlockRecords(records);
    }
    // The new levels keep their ascending order. With records up to Sentence and a total of 12000,
    // Page and Chapter are new: both are listed, and Chapter alone can be celebrated.
    const std::optional<AchievementLevel> highestNew = newLevels.isEmpty() ? std::nullopt : std::optional(newLevels.last());
    // Levels recorded again after unreadable data were celebrated when they were first reached.
    const bool celebrate = allowCelebration && stored.ok() && isToastEnabled();
    // Without a new level this is empty and the level stored earlier stays.
    setLastAcknowledgedLevel(highestNew);
    return {
        .progress = makeProgress(totalWords, records),
        .newlyUnlockedLevels = newLevels,
        .celebratableLevel = celebrate ? highestNew : std::nullopt,
    };
}

// Absent data is a success with an empty list, while undecodable data is an error. syncProgress
// needs that difference; loadUnlockRecords turns both into an empty list.
Result<QList<AchievementUnlockRecord>> AchievementService::readUnlockRecords() const
{
    const auto data = m_store->data(UnlockRecordsKey);
    if (!data)
        return QList<AchievementUnlockRecord>();
    auto records = AchievementUnlockRecord::decodeList(*data);
    if (!records.ok())
        VLOG_WARNING(QStringLiteral("加载成就记录失败: ") + records.error().localizedDescription());
    return records;
}

QList<AchievementUnlockRecord> AchievementService::loadUnlockRecords() const
{
    auto records = readUnlockRecords();
    return records.ok() ? std::move(records).value() : QList<AchievementUnlockRecord>();
}

bool AchievementService::saveUnlockRecords(const QList<AchievementUnlockRecord>& records)
{
    const Result<QByteArray> data = AchievementUnlockRecord::encodeList(records);
    if (!data.ok()) {
        VLOG_WARNING(QStringLiteral("保存成就记录失败: ") + data.error().localizedDescription());
        return false;
    }
    // Reached only after encoding succeeded, so a failure leaves the earlier stored records in
    // place.
    m_store->set(SettingsStore::Value(data.value()), UnlockRecordsKey);
    return true;
}

void AchievementService::setLastAcknowledgedLevel(std::optional<AchievementLevel> level)
{
    if (level)
        m_store->set(SettingsStore::Value(AchievementLevels::rawValue(*level)), LastAcknowledgedLevelKey);
}

bool AchievementService::isToastEnabled() const
{
    // Absence is tested first, because a missing setting means enabled and must not be read as a
    // plain false.
    if (!m_store->string(ToastEnabledKey))
        return true;
    return m_store->boolean(ToastEnabledKey);
}

QList<AchievementUnlockRecord> AchievementService::appendUnlockRecords(QList<AchievementUnlockRecord> records,
                                                                       const QList<AchievementLevel>& levels,
                                                                       quint64 totalWords, const UnlockMoment& unlockedAt)
{
    for (AchievementLevel level : levels) {
        // The check sees records appended earlier in this loop too, so a level repeated in the
        // list gets one record.
        if (!hasRecordFor(records, level))
            records.append({.level = level, .unlockedAt = unlockedAt, .totalWords = totalWords});
    }
    sortByLevel(records);
    return records;
}

AchievementProgress AchievementService::makeProgress(quint64 totalWords, QList<AchievementUnlockRecord> records)
{
    const QList<AchievementLevel> reached = AchievementLevels::levelsReached(totalWords);
    AchievementProgress progress{.totalWords = totalWords};
    if (!reached.isEmpty())
        progress.currentLevel = reached.last();
    // Below the first threshold there is no current level, and the way leads from 0 to FirstVoice:
    // 150 words give a ratio of 0.5.
    progress.nextLevel = progress.currentLevel ? AchievementLevels::next(*progress.currentLevel)
                                               : std::optional(AchievementLevel::FirstVoice);
    if (progress.nextLevel) {
        const quint64 lower = progress.currentLevel ? AchievementLevels::threshold(*progress.currentLevel) : 0;
        const quint64 upper = AchievementLevels::threshold(*progress.nextLevel);
        // Cannot wrap below zero: the next level was not reached, so its threshold lies above the
        // total.
        progress.remainingWords = upper - totalWords;
        const quint64 span = std::max<quint64>(upper - lower, 1);
        // For 1500 words the current level is Sentence (1000) and the next Page (3000): 500 of
        // 2000 words give 0.25, with 1500 remaining.
        const double ratio = double(totalWords - lower) / double(span);
        progress.progressRatio = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 1.0);
    } else {
        progress.progressRatio = 1;
    }
    // Sorted here as well, since a sync without new levels passes the records in their stored
    // order.
    sortByLevel(records);
    progress.unlockedLevels = std::move(records);
    return progress;
}
