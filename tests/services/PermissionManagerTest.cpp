/*
 * Checks when PermissionManager answers from its stored microphone result, when it asks the
 * system, and what it writes back. The fixture replaces the settings store, the microphone, the
 * accessibility probe and the clock, so a test sets these up, calls a static method and then reads
 * the settings and the count of status reads. A microphone check trusts a recent stored time, a
 * request always looks at the status, and an accessibility check only writes its record. The
 * replaced parts are global state, so they are put back after each test.
 */
#include "platform/audio/MicrophoneAccess.h"
#include "services/PermissionManager.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "util/SettingsManager.h"

#include "base/Dispatch.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>

namespace {

const QString kAnswer = QStringLiteral("PermissionManager.microphonePermission");
const QString kTime = QStringLiteral("PermissionManager.microphonePermissionCheckedTime");
const QString kTrust = QStringLiteral("PermissionManager.accessibilityPermission");

// Keeps the completion instead of calling it, so a test decides when the system answers and on
// which thread. A pending function that is still empty shows that no prompt was raised.
class FakeMicrophone : public MicrophoneAccess {
public:
    int authorizationStatus() override
    {
        // The count tells a stored answer from a fresh one: it stays at 0 as long as the settings
        // alone were used.
        ++statusReads;
        return status;
    }
    void requestAccess(std::function<void(bool)> answer) override { pending = std::move(answer); }

    int status = Authorized;
    int statusReads = 0;
    std::function<void(bool)> pending;
};

class PermissionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousSettings = SettingsManager::replaceDefaultsForTesting(std::make_shared<SettingsStore>(
            SettingsStore::Options{.filePath = m_folder.filePath(QStringLiteral("settings.json"))}));
        // The backends hold a plain pointer to m_microphone and lambdas that capture this. They
        // are valid only while the fixture lives, which is why TearDown() has to swap them out.
        m_previousBackends = PermissionManager::replaceBackendsForTesting({
            .microphone = &m_microphone,
            .accessibilityTrusted = [this] { return m_trusted; },
            .now = [this] { return m_now; },
        });
    }
    void TearDown() override
    {
        PermissionManager::replaceBackendsForTesting(m_previousBackends);
        SettingsManager::replaceDefaultsForTesting(m_previousSettings);
    }

    SettingsStore& settings() { return SettingsManager::defaults(); }

    QTemporaryDir m_folder{TestEnvironment::home() + QStringLiteral("/permissions-XXXXXX")};
    FakeMicrophone m_microphone;
    bool m_trusted = true;
    // The clock stands still unless a test moves it, so stored times can be compared exactly.
    QDateTime m_now = QDateTime(QDate(2025, 3, 15), QTime(12, 0), QTimeZone::utc());
    std::shared_ptr<SettingsStore> m_previousSettings;
    PermissionManager::Backends m_previousBackends;
};

} // namespace

TEST_F(PermissionManagerTest, TheCachedAnswerIsTrustedForLessThan300Seconds)
{
    struct Case {
        // The stored time is m_now minus this age. An age of 299'999 ms is still trusted and
        // 300'000 ms is not. An age of -1'000 puts the stored time one second ahead of the clock,
        // and such a time is not trusted either.
        qint64 ageMs;  // of the stored time; negative: in the future
        bool askSystem;
    };
    const Case cases[] = {{0, false}, {299'000, false}, {299'999, false}, {300'000, true}, {3'600'000, true},
                          {-1'000, true}};
    for (const Case& c : cases) {
        settings().setBool(kAnswer, true);
        settings().setDate(kTime, m_now.addMSecs(-c.ageMs));
        // The stored answer is true and the system now says Denied, so the returned value alone
        // shows which of the two was used.
        m_microphone.status = MicrophoneAccess::Denied; // withdrawn since
        m_microphone.statusReads = 0;
        EXPECT_EQ(PermissionManager::checkMicrophonePermission(), !c.askSystem) << c.ageMs;
        EXPECT_EQ(m_microphone.statusReads, c.askSystem ? 1 : 0) << c.ageMs;
        if (c.askSystem) {
            // A fresh look replaces both entries, the answer and its time, so the next 300 seconds
            // start from this check.
            EXPECT_EQ(settings().object(kAnswer), SettingsStore::Value(false));
            EXPECT_EQ(settings().date(kTime), m_now);
        }
    }
}

TEST_F(PermissionManagerTest, MissingOrMistypedEntriesAreTreatedAsMissing)
{
    // The time is 10 seconds old and so still counts. The absent answer then reads as false, and
    // the system is not asked although it would say Authorized.
    settings().setDate(kTime, m_now.addSecs(-10)); // a time without an answer
    EXPECT_FALSE(PermissionManager::checkMicrophonePermission());
    EXPECT_EQ(m_microphone.statusReads, 0);

    // A string under the time key counts as no time at all, so the check goes to the system and
    // stores the missing answer.
    settings().setString(kTime, m_now.toString(Qt::ISODate)); // not a date
    LogCapture log;
    EXPECT_TRUE(PermissionManager::checkMicrophonePermission());
    EXPECT_EQ(m_microphone.statusReads, 1);
    EXPECT_EQ(settings().object(kAnswer), SettingsStore::Value(true));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[INFO] PermissionManager.cpp:")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[PermissionManager] 重新检查麦克风权限状态: true")));
}

TEST_F(PermissionManagerTest, SettledRequestsAnswerBeforeReturning)
{
    struct Case {
        // The status 7 is none of the known values. It is answered with false like a refusal, but
        // nothing is stored, so the settings do not keep a verdict that the system did not give.
        int status;
        bool granted;
        bool stored;
        const char* line;
    };
    const Case cases[] = {
        {MicrophoneAccess::Authorized, true, true, "[INFO] PermissionManager.cpp:"},
        {MicrophoneAccess::Restricted, false, true, "[PermissionManager] 麦克风权限被拒绝或受限"},
        {MicrophoneAccess::Denied, false, true, "[WARNING] PermissionManager.cpp:"},
        {7, false, false, "[PermissionManager] 未知的麦克风权限状态"},
    };
    for (const Case& c : cases) {
        // Both entries are cleared for each row, so contains() below shows what this request
        // stored and not what an earlier row left.
        settings().remove(kAnswer);
        settings().remove(kTime);
        m_microphone.status = c.status;
        LogCapture log;
        std::optional<bool> answer;
        PermissionManager::requestMicrophonePermission([&](bool granted) { answer = granted; });
        // The event loop has not run since the call, so a settled status has to be answered inside
        // requestMicrophonePermission() itself.
        EXPECT_EQ(answer, c.granted) << c.status;
        EXPECT_EQ(settings().contains(kAnswer), c.stored);
        EXPECT_EQ(settings().contains(kTime), c.stored);
        EXPECT_TRUE(log.text().contains(QStringLiteral("[PermissionManager] 请求麦克风权限，当前状态: %1").arg(c.status)));
        EXPECT_TRUE(log.text().contains(QString::fromUtf8(c.line))) << c.line;
    }
}

TEST_F(PermissionManagerTest, AnUndeterminedStatusPromptsOnlyOnRequestAndAnswersOnTheMainThread)
{
    m_microphone.status = MicrophoneAccess::NotDetermined;
    // A check treats an undetermined status as not granted and stores that. Only a request may
    // raise the prompt.
    EXPECT_FALSE(PermissionManager::checkMicrophonePermission()); // no prompt, false stored
    EXPECT_FALSE(m_microphone.pending);
    EXPECT_EQ(settings().object(kAnswer), SettingsStore::Value(false));

    std::optional<bool> answer;
    bool onMain = false;
    PermissionManager::requestMicrophonePermission([&](bool granted) {
        answer = granted;
        onMain = Dispatch::isMainThread();
    });
    ASSERT_TRUE(m_microphone.pending);
    // Moving the clock between the prompt and the answer shows that the stored time is the time of
    // the answer, not that of the request.
    m_now = m_now.addSecs(5);
    // After join() the answer has been stored, but the caller's function still waits for the main
    // thread's loop, which runs only in waitUntil() below.
    std::thread([answerFn = m_microphone.pending] { answerFn(true); }).join(); // the system answers elsewhere
    EXPECT_FALSE(answer); // handed over, not called yet
    EXPECT_EQ(settings().object(kAnswer), SettingsStore::Value(true));
    EXPECT_EQ(settings().date(kTime), m_now);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(onMain);
}

TEST_F(PermissionManagerTest, AccessibilityIsRecordedOnEveryCheck)
{
    EXPECT_TRUE(PermissionManager::checkAccessibilityPermission());
    EXPECT_EQ(settings().object(kTrust), SettingsStore::Value(true));
    m_trusted = false;
    // The record is set back to true against the probe's false, so a false result can only come
    // from the probe.
    settings().setBool(kTrust, true);
    EXPECT_FALSE(PermissionManager::checkAccessibilityPermission()); // the record is never read back
    EXPECT_EQ(settings().object(kTrust), SettingsStore::Value(false));
}
