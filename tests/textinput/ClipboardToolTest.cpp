// The paste's timing against a pasteboard whose other clients the test plays: the user's clipboard
// returns only once the target's client has read the text and read no more for a while, never over
// another client's, and at once when the paste could not go out.
#include "platform/input/KeyEventPoster.h"
#include "support/FakeInputMonitor.h"
#include "textinput/ClipboardTool.h"
#include "util/SettingsManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = Pasteboard::Clock;

const Pasteboard::Snapshot kUserClipboard{{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = "user"}};
// Windows of two clients: the focused one's, and another's (a clipboard manager).
constexpr quint32 kTargetWindow = 0x00400001;
constexpr quint32 kTargetRequestor = 0x00400007;
constexpr quint32 kOtherRequestor = 0x00600002;

// A clipboard in memory: what others read, and when our content answered them.
class FakePasteboard : public Pasteboard {
    template <typename F>
    auto locked(F f)
    {
        std::lock_guard lock(m_mutex);
        return f();
    }

public:
    Snapshot snapshot() override { return locked([&] { return m_content; }); }
    Contents contents() override { return {.items = snapshot(), .missing = missing}; }
    std::optional<QString> string(std::chrono::milliseconds) override { return std::nullopt; }
    bool setString(const QString& text) override
    {
        return own({{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = text.toUtf8()}});
    }
    bool clear() override { return own({}); }
    bool restore(const Snapshot& snapshot) override
    {
        const bool owned = own(snapshot);
        change([&](Activity&) { restoredAt = Clock::now(); });
        return owned;
    }
    Activity activity() override { return locked([&] { return m_activity; }); }
    Activity waitForActivity(const Activity& seen, Clock::time_point deadline) override
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, deadline, [&] { return m_activity != seen; });
        return m_activity;
    }

    bool areOfOneClient(quint32 a, quint32 b) override { return a && b && (a >> 20) == (b >> 20); }

    // A client asks for our text, or only for the list of targets / takes the clipboard.
    void read(quint32 requestor, bool text = true)
    {
        change([&](Activity& a) {
            a.lastServed = Clock::now();
            if (!text)
                return;
            a.reads.append({.requestor = requestor, .at = *a.lastServed});
            readContent.append(m_content);
        });
    }
    void takeOver(const Snapshot& content)
    {
        change([&](Activity& a) {
            m_content = content;
            a.owned = false;
        });
    }

    // Until the user's content is back, at most `timeout`; when it came back.
    std::optional<Clock::time_point> waitForRestore(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return restoredAt.has_value(); });
        return restoredAt;
    }

    void forgetRestore() { locked([&] { restoredAt.reset(); }); }

    std::optional<Clock::time_point> restoredAt;
    QString missing; // what contents() says it could not read
    QList<Snapshot> readContent; // what each read got

private:
    void change(const std::function<void(Activity&)>& f)
    {
        locked([&] { f(m_activity); });
        m_changed.notify_all();
    }
    bool own(const Snapshot& content)
    {
        change([&](Activity& a) {
            m_content = content;
            ++a.generation;
            a.owned = true;
            a.lastServed.reset();
        });
        return true;
    }

    std::mutex m_mutex; // guards everything
    std::condition_variable m_changed;
    Snapshot m_content = kUserClipboard;
    Activity m_activity;
};

// Posts nothing; runs what the "target" does when the keys would have arrived.
class ScriptedPoster : public KeyEventPoster {
public:
    using KeyEventPoster::KeyEventPoster;
    std::optional<Error> post(const QList<KeyStroke>& strokes) override
    {
        posted.append(strokes);
        postedAt = Clock::now();
        if (onPost)
            onPost();
        return failure;
    }
    std::optional<bool> hasModifiersBeyond(quint32) override { return modifiersHeld ? modifiersHeld() : false; }
    QList<QList<KeyStroke>> posted;
    Clock::time_point postedAt;
    std::function<void()> onPost;
    std::optional<Error> failure;
    std::function<bool()> modifiersHeld; // asked while the paste waits for the user's modifiers
};

class ClipboardToolTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_reader.joinable())
            m_reader.join();
        SettingsManager::defaults().remove(QLatin1String(ClipboardTool::EnhancementKey));
    }
    // The target (or the requestor) reads the clipboard that long after the keys, once for each.
    void readAfter(std::chrono::milliseconds delay, quint32 requestor = kTargetRequestor, bool text = true)
    {
        readsAfter({delay}, requestor, text);
    }
    void readsAfter(QList<std::chrono::milliseconds> delays, quint32 requestor = kTargetRequestor, bool text = true)
    {
        m_poster.onPost = [this, delays, requestor, text] {
            if (m_reader.joinable())
                m_reader.join();
            m_reader = std::thread([this, delays, requestor, text, keys = Clock::now()] {
                for (const std::chrono::milliseconds delay : delays) {
                    std::this_thread::sleep_until(keys + delay);
                    m_readAt = Clock::now();
                    m_pasteboard.read(requestor, text);
                }
            });
        };
    }
    ClipboardTool::Paste paste(ClipboardTool& tool)
    {
        return tool.inputText(QStringLiteral("文字"), ClipboardTool::Chords::Standard, kTargetWindow);
    }
    ClipboardTool::Paste paste() { return paste(m_tool); }
    // When the target last read, once it has (a restore before that must not compare with no time).
    Clock::time_point readAt()
    {
        if (m_reader.joinable())
            m_reader.join();
        return m_readAt;
    }
    // The follow-ups the tool's handler heard, as they come.
    void hearFollowUps(ClipboardTool& tool)
    {
        tool.setFollowUpHandler([this](ClipboardTool::FollowUp followUp) {
            {
                std::lock_guard lock(m_followUpsMutex);
                m_followUps.append(followUp);
            }
            m_followUpCame.notify_all();
        });
    }
    QList<ClipboardTool::FollowUp> followUps()
    {
        std::lock_guard lock(m_followUpsMutex);
        return m_followUps;
    }
    // Until one has come, at most `timeout`.
    QList<ClipboardTool::FollowUp> waitForFollowUp(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_followUpsMutex);
        m_followUpCame.wait_for(lock, timeout, [&] { return !m_followUps.isEmpty(); });
        return m_followUps;
    }

    static inline const Pasteboard::Snapshot kOurs{{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = QStringLiteral("文字").toUtf8()}};
    static constexpr auto kPatience = 10s; // only a fault misses it

    FakeInputMonitor m_monitor;
    FakePasteboard m_pasteboard;
    ScriptedPoster m_poster{m_monitor};
    ClipboardTool m_tool{m_pasteboard, m_poster};
    std::thread m_reader;
    Clock::time_point m_readAt;
    std::mutex m_followUpsMutex; // guards m_followUps
    std::condition_variable m_followUpCame;
    QList<ClipboardTool::FollowUp> m_followUps;
};

} // namespace

TEST_F(ClipboardToolTest, TheClipboardReturnsOnlyOnceTheTargetHasStoppedReading)
{
    // Chromium reads one paste twice, some hundred milliseconds apart after a fresh start.
    const std::chrono::milliseconds secondReadGaps[] = {0ms, 50ms, 120ms, 200ms, 400ms};
    for (const std::chrono::milliseconds gap : secondReadGaps) {
        SCOPED_TRACE(gap.count());
        ASSERT_TRUE(m_pasteboard.restore(kUserClipboard));
        m_pasteboard.restoredAt.reset();
        m_pasteboard.readContent.clear();
        readsAfter(gap == 0ms ? QList{100ms} : QList{100ms, 100ms + gap});
        EXPECT_EQ(paste(), ClipboardTool::Paste::Read);
        const std::optional<Clock::time_point> restored = m_pasteboard.waitForRestore(kPatience);
        ASSERT_TRUE(restored);
        EXPECT_GT(*restored, readAt());
        EXPECT_EQ(m_pasteboard.readContent, QList<Pasteboard::Snapshot>(gap == 0ms ? 1 : 2, kOurs)) << "every read got the text";
        EXPECT_EQ(m_pasteboard.snapshot(), kUserClipboard);
    }
}

TEST_F(ClipboardToolTest, AReadBeforeTheKeysWentOutIsNotTheTargets)
{
    // A read by the target's own client while the user still holds a modifier (an early paste of
    // its own) is not the paste's; the target reads only some time after the keys.
    const Clock::time_point start = Clock::now();
    bool managerRead = false;
    m_poster.modifiersHeld = [&] {
        if (!managerRead && Clock::now() >= start + 100ms) {
            managerRead = true;
            m_pasteboard.read(kTargetRequestor);
        }
        return Clock::now() < start + 300ms;
    };
    readAfter(300ms);
    EXPECT_EQ(paste(), ClipboardTool::Paste::Read);
    ASSERT_TRUE(managerRead);
    EXPECT_GE(Clock::now(), readAt()) << "told only once the target read";
    const std::optional<Clock::time_point> restored = m_pasteboard.waitForRestore(kPatience);
    ASSERT_TRUE(restored);
    EXPECT_GT(*restored, readAt());
}

TEST_F(ClipboardToolTest, WithTheEnhancementTheTextStaysASecondEvenWhenReadAtOnce)
{
    SettingsManager::defaults().setString(QLatin1String(ClipboardTool::EnhancementKey), QStringLiteral("true"));
    readAfter(0ms);
    EXPECT_EQ(paste(), ClipboardTool::Paste::Read);
    const std::optional<Clock::time_point> restored = m_pasteboard.waitForRestore(kPatience);
    ASSERT_TRUE(restored);
    EXPECT_GE(*restored, m_poster.postedAt + 1000ms);
}

TEST_F(ClipboardToolTest, AReadUpToFiveSecondsAfterTheKeysStillCountsAndGivesTheClipboardBack)
{
    hearFollowUps(m_tool);
    readAfter(2500ms);
    EXPECT_EQ(paste(), ClipboardTool::Paste::Unread) << "the user is told to paste by hand meanwhile";
    EXPECT_LT(Clock::now(), m_poster.postedAt + 2500ms);
    EXPECT_TRUE(followUps().isEmpty());
    const std::optional<Clock::time_point> restored = m_pasteboard.waitForRestore(kPatience);
    ASSERT_TRUE(restored);
    EXPECT_GT(*restored, readAt());
    EXPECT_EQ(m_pasteboard.readContent, QList<Pasteboard::Snapshot>{kOurs});
    EXPECT_EQ(waitForFollowUp(kPatience), QList{ClipboardTool::FollowUp::LateRead});
    EXPECT_EQ(m_pasteboard.snapshot(), kUserClipboard);
}

TEST_F(ClipboardToolTest, AnotherClientsClipboardIsNeverOverwrittenAndTheUserIsTold)
{
    using Paste = ClipboardTool::Paste;
    const Pasteboard::Snapshot other{{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = "other"}};
    struct Case {
        const char* name;
        bool readFirst; // the target read the text before the other client took the clipboard
        Paste paste;
    };
    const Case cases[] = {
        {"taken before the target read", false, Paste::Taken},
        {"taken while the target may still read", true, Paste::Read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_pasteboard.restore(kUserClipboard));
        m_pasteboard.restoredAt.reset();
        {
            ClipboardTool tool(m_pasteboard, m_poster);
            hearFollowUps(tool);
            m_followUps.clear();
            m_poster.onPost = [&] {
                if (c.readFirst)
                    m_pasteboard.read(kTargetRequestor);
                m_reader = std::thread([&] {
                    std::this_thread::sleep_for(100ms);
                    m_pasteboard.takeOver(other);
                });
            };
            EXPECT_EQ(paste(tool), c.paste);
            readAt();
            waitForFollowUp(kPatience);
        }
        EXPECT_EQ(followUps(), QList{ClipboardTool::FollowUp::ClipboardTaken});
        EXPECT_FALSE(m_pasteboard.restoredAt);
        EXPECT_EQ(m_pasteboard.snapshot(), other);
    }
}

TEST_F(ClipboardToolTest, TheNextPasteStartsFromTheUsersClipboardNotTheLastText)
{
    readAfter(50ms);
    EXPECT_EQ(paste(), ClipboardTool::Paste::Read);
    readAfter(50ms);
    EXPECT_EQ(paste(), ClipboardTool::Paste::Read);
    m_pasteboard.forgetRestore(); // the first paste's, given back before the second began
    ASSERT_TRUE(m_pasteboard.waitForRestore(kPatience));
    EXPECT_EQ(m_pasteboard.readContent, QList<Pasteboard::Snapshot>(2, kOurs));
    EXPECT_EQ(m_pasteboard.snapshot(), kUserClipboard);
}

TEST_F(ClipboardToolTest, AFieldThatShowsTheTextHasTakenItWhoeverReadIt)
{
    // A browser may read through a client that is not its window's; its field's bus events tell.
    hearFollowUps(m_tool);
    struct Case {
        const char* name;
        std::chrono::milliseconds shownAfter;
        ClipboardTool::Paste paste;
        QList<ClipboardTool::FollowUp> followUps;
    };
    const Case cases[] = {
        {"shown at once", 200ms, ClipboardTool::Paste::Read, {}},
        {"shown after the user was told", 2000ms, ClipboardTool::Paste::Unread, {ClipboardTool::FollowUp::LateRead}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_pasteboard.restore(kUserClipboard));
        m_pasteboard.restoredAt.reset();
        m_followUps.clear();
        readAfter(100ms, kOtherRequestor);
        Clock::time_point keysAt;
        std::atomic<bool> keysOut = false; // keysAt is set
        const auto onPost = m_poster.onPost;
        m_poster.onPost = [&] {
            keysAt = Clock::now();
            keysOut = true;
            onPost();
        };
        const auto shown = [&] { return keysOut && Clock::now() >= keysAt + c.shownAfter; };
        EXPECT_EQ(m_tool.inputText(QStringLiteral("文字"), ClipboardTool::Chords::Standard, kTargetWindow, shown), c.paste);
        ASSERT_TRUE(m_pasteboard.waitForRestore(kPatience));
        EXPECT_EQ(m_pasteboard.snapshot(), kUserClipboard);
        EXPECT_EQ(followUps(), c.followUps);
        readAt();
        m_tool.settleLastPaste(); // before what `shown` asks about goes
    }
}

TEST_F(ClipboardToolTest, AToolThatGoesGivesTheClipboardOfAReadPasteBackAtOnce)
{
    readAfter(50ms);
    {
        ClipboardTool tool(m_pasteboard, m_poster);
        EXPECT_EQ(paste(tool), ClipboardTool::Paste::Read);
        readAt();
    }
    EXPECT_TRUE(m_pasteboard.restoredAt) << "not left to a watch that outlives it";
    EXPECT_EQ(m_pasteboard.snapshot(), kUserClipboard);
}

TEST_F(ClipboardToolTest, AChordThatCouldNotBeSentGivesTheClipboardBackAtOnce)
{
    m_poster.failure = Error{.domain = KeyEventPoster::ErrorDomain, .code = 1, .description = "no XTEST"};
    EXPECT_EQ(paste(), ClipboardTool::Paste::Failed);
    EXPECT_TRUE(m_pasteboard.restoredAt);
    EXPECT_EQ(m_pasteboard.snapshot(), kUserClipboard);
}

TEST_F(ClipboardToolTest, OnlyTheTargetsReadOfTheTextGivesTheClipboardBack)
{
    using Paste = ClipboardTool::Paste;
    struct Case {
        const char* name;
        std::optional<quint32> requestor; // who reads after the keys; none: nobody
        bool text;                        // the text itself, not only the list of targets
        quint32 targetWindow;
        QString missing;
        Paste paste;
        bool restored;
    };
    const Case cases[] = {
        {"the target reads the text", kTargetRequestor, true, kTargetWindow, {}, Paste::Read, true},
        {"nobody reads: the text stays for the user", std::nullopt, true, kTargetWindow, {}, Paste::Unread, false},
        {"the target asks only for the targets", kTargetRequestor, false, kTargetWindow, {}, Paste::Unread, false},
        {"another client reads the text", kOtherRequestor, true, kTargetWindow, {}, Paste::Unread, false},
        {"the target unknown: any client's read", kOtherRequestor, true, 0, {}, Paste::Read, true},
        {"read, but the content was not read whole", kTargetRequestor, true, kTargetWindow, QStringLiteral("未及时回答"),
         Paste::Read, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_pasteboard.restore(kUserClipboard));
        m_pasteboard.restoredAt.reset();
        m_pasteboard.missing = c.missing;
        if (c.requestor)
            readAfter(100ms, *c.requestor, c.text);
        else
            m_poster.onPost = nullptr;
        {
            ClipboardTool tool(m_pasteboard, m_poster);
            EXPECT_EQ(tool.inputText(QStringLiteral("文字"), ClipboardTool::Chords::Standard, c.targetWindow), c.paste);
            readAt();
            if (c.restored)
                m_pasteboard.waitForRestore(kPatience);
        } // gone: a text that no read had asked for stays
        EXPECT_EQ(m_pasteboard.restoredAt.has_value(), c.restored);
        EXPECT_EQ(m_pasteboard.snapshot(), c.restored ? kUserClipboard : kOurs);
    }
}

// The copy and paste chords go only once the user's keys are free: posted over held keys, their
// releases would release them for every application (and a held modifier would make them other
// shortcuts). Held past the wait, no chord goes out: the copy gives the clipboard back, the paste
// leaves the text there for the user.
TEST_F(ClipboardToolTest, TheChordsWaitForTheUsersKeysAndNeverGoOverThem)
{
    using Chords = ClipboardTool::Chords;
    const std::chrono::milliseconds heldOn = KeyEventPoster::KeysFreeWait + 500ms;
    struct Case {
        const char* name;
        bool paste;
        Chords chords;
        std::chrono::milliseconds heldFor;
        bool posted;
    };
    const Case cases[] = {
        {"Control+C, keys up soon", false, Chords::Standard, 200ms, true},
        {"Control+Shift+C, keys up soon", false, Chords::Terminal, 200ms, true},
        {"Control+C, keys held on", false, Chords::Standard, heldOn, false},
        {"Control+Shift+C, keys held on", false, Chords::Terminal, heldOn, false},
        {"Control+V, keys up soon", true, Chords::Standard, 200ms, true},
        {"Control+V, keys held on", true, Chords::Standard, heldOn, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_poster.posted.clear();
        m_pasteboard.restore(kUserClipboard);
        const Clock::time_point start = Clock::now();
        m_poster.modifiersHeld = [&] { return Clock::now() < start + c.heldFor; };
        if (c.paste) {
            readAfter(0ms);
            const ClipboardTool::Paste result = paste();
            EXPECT_EQ(result, c.posted ? ClipboardTool::Paste::Read : ClipboardTool::Paste::KeysHeld);
            if (m_reader.joinable())
                m_reader.join();
            m_poster.onPost = nullptr;
        } else {
            m_tool.copySelection(c.chords);
        }
        EXPECT_EQ(!m_poster.posted.isEmpty(), c.posted);
        if (c.posted) {
            EXPECT_GE(m_poster.postedAt, start + c.heldFor);
        }
        m_tool.settleLastPaste();
        // The paste held off leaves its text for the user; otherwise the user's clipboard is back.
        const Pasteboard::Snapshot ours{{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = QStringLiteral("文字").toUtf8()}};
        EXPECT_EQ(m_pasteboard.snapshot(), c.paste && !c.posted ? ours : kUserClipboard);
    }
}
