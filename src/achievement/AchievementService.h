#pragma once

#include "achievement/AchievementProgress.h"
#include "achievement/AchievementStore.h"
#include "achievement/AchievementSyncResult.h"

#include <QDateTime>

#include <memory>

// Records when each level was first reached, and reconciles those records with a word total.
// Its two callers run on the main thread: the dictation coordinator after each typed text (with
// celebration) and the dashboard at each refresh (without). Syncs must not overlap; the service
// holds no lock.
//
// Settings keys: "/vorlin/achievement/initialized" (Boolean, true after the first sync that stored
// its records),
// "/vorlin/achievement/unlock_records" (data, AchievementUnlockRecord's stored form),
// "/vorlin/achievement/last_acknowledged_level" (text, written only) and
// "/vorlin/achievement/toast_enabled" (Boolean, read only; absent means true).
class AchievementService {
public:
    static inline const QString InitializedKey = QStringLiteral("/vorlin/achievement/initialized");
    static inline const QString UnlockRecordsKey = QStringLiteral("/vorlin/achievement/unlock_records");
    static inline const QString LastAcknowledgedLevelKey = QStringLiteral("/vorlin/achievement/last_acknowledged_level");
    static inline const QString ToastEnabledKey = QStringLiteral("/vorlin/achievement/toast_enabled");

    // Over the settings store; created on first use, kept for the life of the process.
    static AchievementService& shared();

    explicit AchievementService(std::unique_ptr<AchievementStore> store);

    // Records every level the total reaches that has no record yet, all with the moment `now` and
    // the total, and names the highest of them as celebratable when celebration is allowed and
    // toasts are on. The first sync in a store records the levels already reached silently; a
    // sync whose stored records could not be read records them again, silently too.
    AchievementSyncResult syncProgress(quint64 totalWords, bool allowCelebration, const QDateTime& now);

    // The stored records; none when nothing is stored or the data is unreadable (logged).
    QList<AchievementUnlockRecord> loadUnlockRecords() const;
    // Stores the records; a list that cannot be encoded stores nothing (logged) and gives false.
    bool saveUnlockRecords(const QList<AchievementUnlockRecord>& records);
    // Stores the level's raw value; none writes nothing.
    void setLastAcknowledgedLevel(std::optional<AchievementLevel> level);
    bool isToastEnabled() const;

    // The records plus one record (level, unlockedAt, totalWords) for each given level that has
    // none yet, sorted ascending by level.
    static QList<AchievementUnlockRecord> appendUnlockRecords(QList<AchievementUnlockRecord> records,
                                                              const QList<AchievementLevel>& levels,
                                                              quint64 totalWords, const UnlockMoment& unlockedAt);
    // The standing of the total, with the records sorted ascending by level.
    static AchievementProgress makeProgress(quint64 totalWords, QList<AchievementUnlockRecord> records);

private:
    Result<QList<AchievementUnlockRecord>> readUnlockRecords() const;

    std::unique_ptr<AchievementStore> m_store;
};
