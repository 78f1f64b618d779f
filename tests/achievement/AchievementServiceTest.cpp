/*
 * Runs AchievementService over a real settings file and checks what a sync leaves in the store,
 * what it returns and what it lets the program celebrate. A test first prepares the stored keys,
 * then calls syncProgress with a total and a moment, and reads the records back through the
 * service. The first successful sync records the reached levels silently and sets the initialized
 * flag; from then on a level without a record counts as new and may be celebrated once. Readable
 * records are kept, even those above the current total.
 */
#include "achievement/AchievementPrinters.h"
#include "achievement/AchievementService.h"
#include "achievement/UserDefaultsAchievementStore.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using L = AchievementLevel;

const QDateTime kNow = QDateTime(QDate(2026, 12, 14), QTime(0, 0), Qt::UTC);
// kNow in seconds from the start of 2001 in UTC: 9478 days of 86400 seconds.
constexpr double kNowSeconds = 818899200;
const QDateTime kEarlier = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

// A service over a settings store of its own in a temporary folder.
class AchievementServiceTest : public ::testing::Test {
protected:
    AchievementServiceTest()
        : m_settings(SettingsStore::Options{.filePath = m_folder.filePath(QStringLiteral("settings.json"))}),
          m_service(std::make_unique<UserDefaultsAchievementStore>([this]() -> SettingsStore& { return m_settings; }))
    {
    }

    SettingsStore& settings() { return m_settings; }
    AchievementService& service() { return m_service; }

    // Records the service wrote, for a sync at kEarlier that saw the total.
    void recordEarlier(const QList<L>& levels, quint64 total)
    {
        QList<AchievementUnlockRecord> records;
        for (L level : levels)
            records.append({.level = level, .unlockedAt = UnlockMoment::fromDateTime(kEarlier), .totalWords = total});
        m_service.saveUnlockRecords(records);
        // Without this flag the next sync would count as the first one and record new levels
        // silently.
        m_settings.setBool(AchievementService::InitializedKey, true);
    }

    QList<L> storedLevels()
    {
        QList<L> levels;
        for (const AchievementUnlockRecord& record : m_service.loadUnlockRecords())
            levels.append(record.level);
        return levels;
    }

private:
    // The order of declaration matters: the folder must exist before the store takes its path, and
    // it is removed last, after the service and the store have gone.
    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/achievements-XXXXXX")};
    SettingsStore m_settings;
    AchievementService m_service;
};

} // namespace

TEST_F(AchievementServiceTest, SyncsRecordAndCelebrateAsTheStoreSays)
{
    struct Case {
        const char* name;
        std::optional<QList<L>> earlier; // records of an initialized store; none: never synced
        quint64 earlierTotal;
        // None leaves the key absent, and then celebrations are on.
        std::optional<SettingsStore::Value> toastEnabled;
        quint64 total;
        bool allowCelebration;
        QList<L> recorded;      // all records afterwards
        QList<L> newLevels;
        std::optional<L> celebrated;
        std::optional<QString> lastAcknowledged;
    };
    // The acknowledged level is the highest one just recorded, also when no celebration is shown,
    // and it stays unset when nothing was recorded. In the jump from 400 to 12000 words Sentence,
    // Page and Chapter are new, but Chapter alone is celebrated and acknowledged. A total of 2999
    // is still short of Page, which 3500 reaches.
    const Case cases[] = {
        {"first sync records silently", std::nullopt, 0, {}, 12000, true,
         {L::FirstVoice, L::Sentence, L::Page, L::Chapter}, {}, std::nullopt, QStringLiteral("chapter")},
        {"first sync without a level", std::nullopt, 0, {}, 0, true, {}, {}, std::nullopt, std::nullopt},
        {"a new level is celebrated", QList<L>{L::FirstVoice, L::Sentence}, 1200, {}, 3500, true,
         {L::FirstVoice, L::Sentence, L::Page}, {L::Page}, L::Page, QStringLiteral("page")},
        {"a jump celebrates the highest", QList<L>{L::FirstVoice}, 400, {}, 12000, true,
         {L::FirstVoice, L::Sentence, L::Page, L::Chapter}, {L::Sentence, L::Page, L::Chapter}, L::Chapter,
         QStringLiteral("chapter")},
        {"nothing new", QList<L>{L::FirstVoice, L::Sentence}, 1200, {}, 2999, true, {L::FirstVoice, L::Sentence}, {},
         std::nullopt, std::nullopt},
        {"the dashboard never celebrates", QList<L>{L::FirstVoice, L::Sentence}, 1200, {}, 3500, false,
         {L::FirstVoice, L::Sentence, L::Page}, {L::Page}, std::nullopt, QStringLiteral("page")},
        {"toasts off as a Boolean", QList<L>{L::FirstVoice, L::Sentence}, 1200, SettingsStore::Value(false), 3500, true,
         {L::FirstVoice, L::Sentence, L::Page}, {L::Page}, std::nullopt, QStringLiteral("page")},
        {"toasts off as text", QList<L>{L::FirstVoice, L::Sentence}, 1200, SettingsStore::Value(QStringLiteral("false")),
         3500, true, {L::FirstVoice, L::Sentence, L::Page}, {L::Page}, std::nullopt, QStringLiteral("page")},
        {"toasts on as a Boolean", QList<L>{L::FirstVoice, L::Sentence}, 1200, SettingsStore::Value(true), 3500, true,
         {L::FirstVoice, L::Sentence, L::Page}, {L::Page}, L::Page, QStringLiteral("page")},
        {"a lower total keeps the higher records", QList<L>{L::FirstVoice, L::Sentence, L::Page, L::Chapter}, 12000, {},
         500, true, {L::FirstVoice, L::Sentence, L::Page, L::Chapter}, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one store, so the keys of the case before must go; a leftover flag would
        // turn a first sync into a later one.
        for (const QString& key : {AchievementService::InitializedKey, AchievementService::UnlockRecordsKey,
                                   AchievementService::LastAcknowledgedLevelKey, AchievementService::ToastEnabledKey})
            settings().remove(key);
        if (c.earlier)
            recordEarlier(*c.earlier, c.earlierTotal);
        settings().set(AchievementService::ToastEnabledKey, c.toastEnabled);
        const std::optional<QByteArray> before = settings().data(AchievementService::UnlockRecordsKey);

        const AchievementSyncResult result = service().syncProgress(c.total, c.allowCelebration, kNow);

        EXPECT_EQ(storedLevels(), c.recorded);
        EXPECT_EQ(result.newlyUnlockedLevels, c.newLevels);
        EXPECT_EQ(result.celebratableLevel, c.celebrated);
        EXPECT_EQ(settings().string(AchievementService::LastAcknowledgedLevelKey), c.lastAcknowledged);
        // Compared as a stored value, so the flag has to be a Boolean and not a text such as
        // "true".
        EXPECT_EQ(settings().object(AchievementService::InitializedKey), std::optional<SettingsStore::Value>(true));
        // The returned progress has to agree with one computed from the records now in the store,
        // so the result and the store cannot drift apart.
        EXPECT_EQ(result.progress, AchievementService::makeProgress(c.total, service().loadUnlockRecords()));
        if (c.earlier && c.newLevels.isEmpty()) {
            EXPECT_EQ(settings().data(AchievementService::UnlockRecordsKey), before) << "nothing is written";
        }
        // A first sync below 300 words still stores an empty list beside the flag.
        if (!c.earlier && c.recorded.isEmpty()) {
            EXPECT_EQ(settings().data(AchievementService::UnlockRecordsKey), QByteArray("[]"));
        }
        // New records share this sync's moment and total; earlier ones keep theirs.
        for (const AchievementUnlockRecord& record : service().loadUnlockRecords()) {
            const bool isNew = !c.earlier || !c.earlier->contains(record.level);
            EXPECT_EQ(record.unlockedAt.toDateTime(), isNew ? kNow : kEarlier);
            EXPECT_EQ(record.totalWords, isNew ? c.total : c.earlierTotal);
        }
    }
}

TEST_F(AchievementServiceTest, ALevelTheDashboardSawFirstIsNeverCelebrated)
{
    recordEarlier({L::FirstVoice, L::Sentence}, 1200);
    // This sync stores the Page record without celebrating. The next one has the same total but
    // finds Page recorded, so nothing is new and the chance to celebrate has passed.
    EXPECT_EQ(service().syncProgress(3500, false, kNow).celebratableLevel, std::nullopt);
    const AchievementSyncResult coordinator = service().syncProgress(3500, true, kNow);
    EXPECT_TRUE(coordinator.newlyUnlockedLevels.isEmpty());
    EXPECT_EQ(coordinator.celebratableLevel, std::nullopt);
}

TEST_F(AchievementServiceTest, TheFirstSyncMergesRecordsAlreadyStored)
{
    // The record is saved without the initialized flag, so the sync below is still a first one.
    service().saveUnlockRecords({{.level = L::Chapter, .unlockedAt = UnlockMoment::fromDateTime(kEarlier), .totalWords = 10000}});
    service().syncProgress(1200, true, kNow);
    // 1200 words reach the first two levels; Chapter stays although the total is far below it, and
    // the merged list is in level order.
    EXPECT_EQ(storedLevels(), (QList<L>{L::FirstVoice, L::Sentence, L::Chapter}));
    EXPECT_EQ(service().loadUnlockRecords().last().unlockedAt.toDateTime(), kEarlier);
}

TEST_F(AchievementServiceTest, UnreadableRecordsReadAsNoneAndAreRecordedAgainSilently)
{
    const QByteArray good = R"({"level":"firstVoice","unlockedAt":1,"totalWords":300})";
    // One wrong record makes the whole list unreadable, as the entries that begin with a good
    // record show. The total must be a plain whole number within quint64: 3e2 is refused though it
    // equals 300, and so is 18446744073709551616, one above the largest value.
    const QByteArray unreadable[] = {
        R"([{"level":"firstVoicе","unlockedAt":1,"totalWords":300}])", // a Cyrillic "е"
        R"([{"level":"firstVoice","unlockedAt":1,"totalWords":"300"}])",
        R"([{"level":"firstVoice","unlockedAt":1,"totalWords":300.5}])",
        R"([{"level":"firstVoice","unlockedAt":1,"totalWords":3e2}])",
        R"([{"level":"firstVoice","unlockedAt":1,"totalWords":-300}])",
        R"([{"level":"firstVoice","unlockedAt":1,"totalWords":18446744073709551616}])",
        R"([{"level":"firstVoice","unlockedAt":1,"totalWords":null}])",
        R"([{"level":"firstVoice","unlockedAt":"1","totalWords":300}])",
        R"([{"level":"firstVoice","totalWords":300}])",
        R"([{"unlockedAt":1,"totalWords":300}])",
        "[" + good + R"(,{"level":"page","unlockedAt":1}])",
        "[" + good + ",7]",
        good,
        "{}",
        "[",
        "",
    };
    for (const QByteArray& data : unreadable) {
        SCOPED_TRACE(data.toStdString());
        // With the flag set the sync below is not a first one, so the missing celebration comes
        // from the unreadable records and not from a silent first sync.
        settings().setBool(AchievementService::InitializedKey, true);
        settings().setData(AchievementService::UnlockRecordsKey, data);
        LogCapture log;
        EXPECT_TRUE(service().loadUnlockRecords().isEmpty());
        EXPECT_TRUE(log.text().contains(QStringLiteral("[WARNING] AchievementService.cpp:")));
        EXPECT_TRUE(log.text().contains(QStringLiteral("加载成就记录失败: 未能读取数据，因为它的格式不正确。")));
        EXPECT_EQ(settings().data(AchievementService::UnlockRecordsKey), data) << "kept until the next save";

        // No record could be read, so both levels reached by 1200 words are reported as new, yet
        // neither is celebrated; the save then replaces the unreadable data.
        const AchievementSyncResult result = service().syncProgress(1200, true, kNow);
        EXPECT_EQ(result.newlyUnlockedLevels, (QList<L>{L::FirstVoice, L::Sentence}));
        EXPECT_EQ(result.celebratableLevel, std::nullopt) << "they were celebrated when first reached";
        EXPECT_EQ(storedLevels(), (QList<L>{L::FirstVoice, L::Sentence}));
    }
}

TEST_F(AchievementServiceTest, RecordsAreStoredCompactlyAndRewrittenUnchanged)
{
    service().syncProgress(1200, false, kNow);
    const QByteArray first = settings().data(AchievementService::UnlockRecordsKey).value();
    EXPECT_EQ(first, QByteArray(R"([{"level":"firstVoice","unlockedAt":818899200,"totalWords":1200},)"
                                R"({"level":"sentence","unlockedAt":818899200,"totalWords":1200}])"));
    // QJsonObject gives its keys sorted, so this checks which members there are; their order in
    // the text is checked above.
    for (const QJsonValue& object : QJsonDocument::fromJson(first).array())
        EXPECT_EQ(object.toObject().keys(), (QStringList{"level", "totalWords", "unlockedAt"}));
    EXPECT_DOUBLE_EQ(service().loadUnlockRecords().value(0).unlockedAt.secondsSinceReferenceDate(), kNowSeconds);

    // Numbers as another writer put them stay as they are; members beyond the three are ignored.
    const QByteArray old = R"({"level":"firstVoice","unlockedAt":8.1889920010000002e8,"totalWords":18446744073709551615})";
    // The second record has blanks, another order of members and a nested note whose text holds a
    // closing brace, which must not be taken for the end of the record.
    settings().setData(AchievementService::UnlockRecordsKey,
                       "[ " + old + R"(, {"totalWords":0,"note":{"a":[1,"}"]},"unlockedAt":-0.5,"level":"sentence"}])");
    const QList<AchievementUnlockRecord> read = service().loadUnlockRecords();
    ASSERT_EQ(read.size(), 2);
    // A double cannot hold this value exactly, so the total must not be read through one.
    EXPECT_EQ(read[0].totalWords, std::numeric_limits<quint64>::max());
    EXPECT_DOUBLE_EQ(read[0].unlockedAt.secondsSinceReferenceDate(), 818899200.1);
    EXPECT_DOUBLE_EQ(read[1].unlockedAt.secondsSinceReferenceDate(), -0.5);

    service().syncProgress(3500, false, kNow);
    const QByteArray rewritten = settings().data(AchievementService::UnlockRecordsKey).value();
    // The records keep the spelling of their numbers, such as 8.1889920010000002e8, while the
    // blanks and the note are gone and the members are back in the fixed order.
    EXPECT_EQ(rewritten, "[" + old + R"(,{"level":"sentence","unlockedAt":-0.5,"totalWords":0},)"
                         R"({"level":"page","unlockedAt":818899200,"totalWords":3500}])");
}

TEST_F(AchievementServiceTest, RecordsThatCannotBeEncodedAreNotStored)
{
    settings().setBool(AchievementService::InitializedKey, true);
    LogCapture log;
    // The invalid QDateTime is a moment that has no stored form, so saving fails as a whole.
    const AchievementSyncResult result = service().syncProgress(1200, true, QDateTime());
    EXPECT_EQ(settings().data(AchievementService::UnlockRecordsKey), std::nullopt);
    EXPECT_TRUE(log.text().contains(QStringLiteral("保存成就记录失败: ")));
    EXPECT_EQ(result.progress.unlockedLevels.size(), 2) << "the sync still returns the merged records";
}

TEST_F(AchievementServiceTest, AFirstSyncThatStoredNoRecordsLeavesTheStoreUninitialised)
{
    LogCapture log;
    service().syncProgress(1200, true, QDateTime()); // a moment that cannot be stored
    EXPECT_TRUE(log.text().contains(QStringLiteral("保存成就记录失败: ")));
    // The flag must wait for a successful save. If it were set here, the next sync would find no
    // records and count both levels as new.
    EXPECT_FALSE(settings().contains(AchievementService::InitializedKey));

    // The next sync is the first to store: it records the levels reached silently.
    const AchievementSyncResult next = service().syncProgress(1200, true, kNow);
    EXPECT_TRUE(next.newlyUnlockedLevels.isEmpty());
    EXPECT_EQ(next.celebratableLevel, std::nullopt);
    EXPECT_EQ(storedLevels(), (QList<L>{L::FirstVoice, L::Sentence}));
    EXPECT_TRUE(settings().boolean(AchievementService::InitializedKey));
}

TEST_F(AchievementServiceTest, TheStoreReadsNumbersAndBooleansAsText)
{
    UserDefaultsAchievementStore store([this]() -> SettingsStore& { return settings(); });
    // Booleans come out as "1" and "0", so a caller that tests a switch as text meets "0" as well
    // as "false". Bytes and dates have no text form here and read as none.
    const std::pair<std::optional<SettingsStore::Value>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {SettingsStore::Value(QStringLiteral("false")), QStringLiteral("false")},
        {SettingsStore::Value(true), QStringLiteral("1")},
        {SettingsStore::Value(false), QStringLiteral("0")},
        {SettingsStore::Value(qint64(12)), QStringLiteral("12")},
        {SettingsStore::Value(2.5), QStringLiteral("2.5")},
        {SettingsStore::Value(QByteArray("x")), std::nullopt},
        {SettingsStore::Value(kNow), std::nullopt},
    };
    for (const auto& [value, text] : cases) {
        store.set(value, QStringLiteral("k"));
        EXPECT_EQ(store.string(QStringLiteral("k")), text);
    }
}
