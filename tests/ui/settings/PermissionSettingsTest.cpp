// The permission and folder cards: the re-check on each of its triggers with answers that
// arrive in either order, the onboarding sheet's step, and the folder's copy and open.
#include "platform/audio/MicrophoneAccess.h"
#include "support/HeldReads.h"
#include "ui/settings/PermissionSettingsViewModel.h"
#include "ui/settings/SettingsFixture.h"

#include <QGuiApplication>
#include <QScopeGuard>

#include <condition_variable>
#include <mutex>

namespace {

// Answers that the test releases one by one, as slow system checks would give them.
struct HeldAnswers {
    // Guards the fields below, which the test thread and the pool threads that read permissions
    // both touch.
    std::mutex mutex;
    std::condition_variable changed;
    bool accessibility = false;
    int microphone = MicrophoneAccess::Denied;
    bool holdAccessibility = false;
    bool holdMicrophone = false;
    int accessibilityReads = 0;
    int microphoneReads = 0;

    // Counts the read before it waits, so reads() already shows a held one. The value comes by
    // reference and is copied after the wait, so a grant() made during a hold is what the read
    // returns.
    template <typename T>
    T answer(bool& hold, int& reads, const T& value)
    {
        std::unique_lock lock(mutex);
        ++reads;
        changed.wait(lock, [&] { return !hold; });
        return value;
    }
    void release(bool& hold)
    {
        {
            std::lock_guard lock(mutex);
            hold = false;
        }
        // Both kinds of read wait on this one condition; notify_one could wake the one that is
        // still held and leave the freed one asleep.
        changed.notify_all();
    }
    // One re-check adds two: an accessibility read and a microphone read.
    int reads()
    {
        std::lock_guard lock(mutex);
        return accessibilityReads + microphoneReads;
    }
};

class HeldMicrophone final : public MicrophoneAccess {
public:
    explicit HeldMicrophone(HeldAnswers& answers) : m_answers(answers) {}
    int authorizationStatus() override
    {
        return m_answers.answer(m_answers.holdMicrophone, m_answers.microphoneReads, m_answers.microphone);
    }
    void requestAccess(std::function<void(bool)> answer) override { answer(false); }

private:
    HeldAnswers& m_answers;
};

class PermissionSettingsTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Comes after the base SetUp, which saves the backends to restore later and installs its
        // own; in the other order these would be overwritten.
        setPermissionBackends({
            .microphone = &m_microphone,
            .accessibilityTrusted = [this] {
                return m_answers.answer(m_answers.holdAccessibility, m_answers.accessibilityReads, m_answers.accessibility);
            },
        });
    }
    void TearDown() override
    {
        // A test that an ASSERT ends early may leave reads held. The base TearDown waits for an
        // idle thread pool, so the holds end first.
        m_answers.release(m_answers.holdAccessibility);
        m_answers.release(m_answers.holdMicrophone);
        SettingsFixture::TearDown();
    }

    void grant(bool accessibility, bool microphone)
    {
        std::lock_guard lock(m_answers.mutex);
        m_answers.accessibility = accessibility;
        m_answers.microphone = microphone ? MicrophoneAccess::Authorized : MicrophoneAccess::Denied;
    }
    // Waits until both reads of one re-check have answered and their answers have arrived.
    bool settled(PermissionSettingsViewModel& permissions, bool accessibility, bool microphone)
    {
        // An idle pool means the reads have returned, not that the view model has their answers,
        // hence the second wait. That one passes at once if the expected pair equals the old one,
        // so callers expect at least one value to change.
        waitForPermissionReads();
        return TestEnvironment::waitUntil([&] {
            return permissions.accessibilityEnabled() == accessibility && permissions.microphoneEnabled() == microphone;
        });
    }

    HeldAnswers m_answers;
    HeldMicrophone m_microphone{m_answers};
};

} // namespace

// Each grant differs from the pair shown before it, so a trigger that checked nothing would fail
// in settled().
TEST_F(PermissionSettingsTest, EachTriggerChecksBothPermissionsAgain)
{
    const auto page = makePage();
    PermissionSettingsViewModel& permissions = *page->permissions();
    EXPECT_FALSE(permissions.accessibilityEnabled());
    EXPECT_FALSE(permissions.microphoneEnabled());

    grant(true, false);
    page->pageAppeared();
    ASSERT_TRUE(settled(permissions, true, false));
    EXPECT_EQ(settings().object(QStringLiteral("PermissionManager.accessibilityPermission")),
              std::optional<SettingsStore::Value>(true)); // the check records its answer

    grant(true, true);
    permissions.openPermissionGuide(QStringLiteral("microphone"));
    EXPECT_TRUE(permissions.showPermissionGuide());
    EXPECT_EQ(permissions.permissionGuideStartStep(), QStringLiteral("microphone"));
    permissions.permissionGuideClosed();
    EXPECT_FALSE(permissions.showPermissionGuide());
    ASSERT_TRUE(settled(permissions, true, true));
    EXPECT_EQ(permissions.permissionGuideStartStep(), QStringLiteral("microphone")); // kept

    grant(false, true);
    const int reads = m_answers.reads();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    // Gives a re-check wrongly started by the inactive state time to reach the pool; without the
    // pause, an unchanged count could just mean too early a look.
    TestEnvironment::spin(std::chrono::milliseconds(50));
    waitForPermissionReads();
    EXPECT_EQ(m_answers.reads(), reads);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(settled(permissions, false, true));
    // Exactly one re-check: from 4 reads before, say, to 6, one per permission.
    EXPECT_EQ(m_answers.reads(), reads + 2);
}

TEST_F(PermissionSettingsTest, ResultsArriveInEitherOrderAndEachReplacesItsOwnValue)
{
    for (const bool microphoneFirst : {true, false}) {
        SCOPED_TRACE(microphoneFirst ? "microphone first" : "accessibility first");
        const auto page = makePage();
        PermissionSettingsViewModel& permissions = *page->permissions();
        grant(true, true);
        {
            // The holds are set before the refresh, or the reads could finish at once. The block
            // ends the lock, which release() and the reads need.
            std::lock_guard lock(m_answers.mutex);
            m_answers.holdAccessibility = m_answers.holdMicrophone = true;
        }
        permissions.refreshPermissionStatus();
        // References to the flags themselves, since release() clears the one it is given.
        bool& first = microphoneFirst ? m_answers.holdMicrophone : m_answers.holdAccessibility;
        bool& second = microphoneFirst ? m_answers.holdAccessibility : m_answers.holdMicrophone;
        m_answers.release(first);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] {
            return microphoneFirst ? permissions.microphoneEnabled() : permissions.accessibilityEnabled();
        }));
        // Time for the answer that is still held to show up by mistake: one result must not carry
        // the other permission along.
        TestEnvironment::spin(std::chrono::milliseconds(30));
        EXPECT_FALSE(microphoneFirst ? permissions.accessibilityEnabled() : permissions.microphoneEnabled());
        m_answers.release(second);
        ASSERT_TRUE(settled(permissions, true, true));
    }
}

TEST_F(PermissionSettingsTest, AnEarlierSlowerAnswerNeverOverwritesALaterOne)
{
    // Each accessibility read holds the answer of the moment it was asked for.
    HeldReads trust(false);
    trust.hold();
    const auto releaseAtTheEnd = qScopeGuard([&trust] { trust.releaseAll(); });
    // Room for the held reads beside the microphone's.
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(QThreadPool::globalInstance()->maxThreadCount(), 4));
    setPermissionBackends({.microphone = &m_microphone, .accessibilityTrusted = [&trust] { return trust.read(); }});
    const auto page = makePage();
    PermissionSettingsViewModel& permissions = *page->permissions();

    permissions.refreshPermissionStatus();
    // The first read has to have taken its false before set(true); otherwise both could carry true
    // and their order would prove nothing.
    ASSERT_TRUE(trust.waitForStarted(1));
    trust.set(true);
    permissions.refreshPermissionStatus();
    ASSERT_TRUE(trust.waitForStarted(2));
    // Reads are numbered from zero, so this frees the second, which carries true, while the first
    // still waits.
    trust.release(1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return permissions.accessibilityEnabled(); }));

    trust.release(0);
    // The late false gets its chance to arrive: the pool drains, then queued events are delivered.
    // Otherwise the check below could pass just by being early.
    waitForPermissionReads();
    QCoreApplication::processEvents();
    EXPECT_TRUE(permissions.accessibilityEnabled()) << "the first check's answer came last and was left out";
}

TEST_F(PermissionSettingsTest, AnAnswerForAPageThatHasGoneReachesNoOne)
{
    auto page = makePage();
    {
        std::lock_guard lock(m_answers.mutex);
        m_answers.holdAccessibility = m_answers.holdMicrophone = true;
    }
    page->permissions()->refreshPermissionStatus();
    // Reads are counted before they wait, so two means that both are under way when the page is
    // destroyed.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return m_answers.reads() == 2; }));
    page.reset();
    m_answers.release(m_answers.holdAccessibility);
    m_answers.release(m_answers.holdMicrophone);
    waitForPermissionReads();
    // Lets late answers be delivered. Nothing is left to compare: a callback that touched the
    // destroyed page would show as a crash.
    TestEnvironment::spin(std::chrono::milliseconds(20));
}

TEST_F(PermissionSettingsTest, TheCopiedIndicatorEndsTwoSecondsAfterTheFirstCopy)
{
    documentsFolder = TestEnvironment::home() + QStringLiteral("/文档/一个很长很长的路径");
    auto page = makePage();
    PermissionSettingsViewModel& permissions = *page->permissions();
    EXPECT_EQ(permissions.directoryPath(), documentsFolder);
    permissions.copyDirectoryPath();
    EXPECT_TRUE(permissions.directoryPathCopied());
    clock.advance(std::chrono::milliseconds(1000));
    // This copy at 1000 ms fills the clipboard again but does not restart the two seconds: the
    // indicator still shows at 1999 ms and is gone at 2000 ms, not at 3000.
    permissions.copyDirectoryPath();
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(permissions.directoryPathCopied());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(permissions.directoryPathCopied());
    EXPECT_EQ(effects.clipboard, (QStringList{documentsFolder, documentsFolder}));

    // A reset due after the page has gone touches nothing.
    permissions.copyDirectoryPath();
    page.reset();
    clock.advance(std::chrono::seconds(3));
}

TEST_F(PermissionSettingsTest, TheFolderOpensOnlyWhenItIsAnExistingFolder)
{
    struct Case {
        QString path;
        bool opens;
    };
    QFile file(TestEnvironment::home() + QStringLiteral("/a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const Case& c : {Case{TestEnvironment::home(), true}, Case{file.fileName(), false},
                          Case{TestEnvironment::home() + QStringLiteral("/missing"), false}, Case{QString(), false}}) {
        SCOPED_TRACE(c.path.toStdString());
        documentsFolder = c.path;
        effects = {};
        // The page is a temporary that dies at the end of this statement, so the URL has to be
        // opened during the call itself.
        makePage()->permissions()->openDirectory();
        EXPECT_EQ(effects.openedUrls.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(effects.openedUrls.first(), QUrl::fromLocalFile(c.path));
        }
    }
}
