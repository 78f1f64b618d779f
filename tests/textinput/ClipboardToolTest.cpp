// The paste's timing against a pasteboard whose other clients the test plays: the user's clipboard
// returns only once the target has read the text, never over another client's, and at once when
// the paste could not go out.
#include "platform/input/KeyEventPoster.h"
#include "support/FakeInputMonitor.h"
#include "textinput/ClipboardTool.h"
#include "util/SettingsManager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = Pasteboard::Clock;

const Pasteboard::Snapshot kUserClipboard{{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = "user"}};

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
        locked([&] { restoredAt = Clock::now(); });
        return own(snapshot);
    }
    Activity activity() override { return locked([&] { return m_activity; }); }
    Activity waitForActivity(const Activity& seen, Clock::time_point deadline) override
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, deadline, [&] { return m_activity != seen; });
        return m_activity;
    }

    // Another client reads our content / takes the clipboard.
    void read() { change([](Activity& a) { a.lastServed = Clock::now(); }); }
    void takeOver(const Snapshot& content)
    {
        change([&](Activity& a) {
            m_content = content;
            a.owned = false;
        });
    }

    std::optional<Clock::time_point> restoredAt;
    QString missing; // what contents() says it could not read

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
    // The target reads the clipboard that long after the keys.
    void readAfter(std::chrono::milliseconds delay)
    {
        m_poster.onPost = [this, delay] {
            m_reader = std::thread([this, delay] {
                std::this_thread::sleep_for(delay);
                m_readAt = Clock::now();
                m_pasteboard.read();
            });
        };
    }
    // When the target read, once it has (a restore before that must not compare with no time).
    Clock::time_point readAt()
    {
        if (m_reader.joinable())
            m_reader.join();
        return m_readAt;
    }

    FakeInputMonitor m_monitor;
    FakePasteboard m_pasteboard;
    ScriptedPoster m_poster{m_monitor};
    ClipboardTool m_tool{m_pasteboard, m_poster};
    std::thread m_reader;
    Clock::time_point m_readAt;
};

} // namespace

TEST_F(ClipboardToolTest, TheClipboardReturnsAfterTheTargetsLateRead)
{
    readAfter(400ms);
    EXPECT_TRUE(m_tool.inputText(QStringLiteral("文字")));
    ASSERT_TRUE(m_pasteboard.restoredAt);
    EXPECT_GE(*m_pasteboard.restoredAt, readAt() + 150ms);
    EXPECT_EQ(m_pasteboard.snapshot(), kUserClipboard);
}

TEST_F(ClipboardToolTest, AReadBeforeTheKeysWentOutIsNotTheTargets)
{
    // A clipboard manager reads our text while the user still holds a modifier; the target reads
    // only some time after the keys.
    const Clock::time_point start = Clock::now();
    bool managerRead = false;
    m_poster.modifiersHeld = [&] {
        if (!managerRead && Clock::now() >= start + 100ms) {
            managerRead = true;
            m_pasteboard.read();
        }
        return Clock::now() < start + 300ms;
    };
    readAfter(300ms);
    EXPECT_TRUE(m_tool.inputText(QStringLiteral("文字")));
    ASSERT_TRUE(managerRead);
    ASSERT_TRUE(m_pasteboard.restoredAt);
    EXPECT_GE(*m_pasteboard.restoredAt, readAt() + 150ms);
}

TEST_F(ClipboardToolTest, WithTheEnhancementTheTextStaysASecondEvenWhenReadAtOnce)
{
    SettingsManager::defaults().setString(QLatin1String(ClipboardTool::EnhancementKey), QStringLiteral("true"));
    readAfter(0ms);
    EXPECT_TRUE(m_tool.inputText(QStringLiteral("文字")));
    ASSERT_TRUE(m_pasteboard.restoredAt);
    EXPECT_GE(*m_pasteboard.restoredAt, m_poster.postedAt + 1000ms);
}

TEST_F(ClipboardToolTest, AnotherClientsClipboardIsNeverOverwritten)
{
    const Pasteboard::Snapshot other{{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = "other"}};
    m_poster.onPost = [&] { m_pasteboard.takeOver(other); };
    EXPECT_TRUE(m_tool.inputText(QStringLiteral("文字")));
    EXPECT_FALSE(m_pasteboard.restoredAt);
    EXPECT_EQ(m_pasteboard.snapshot(), other);
}

TEST_F(ClipboardToolTest, AChordThatCouldNotBeSentGivesTheClipboardBackAtOnce)
{
    m_poster.failure = Error{.domain = KeyEventPoster::ErrorDomain, .code = 1, .description = "no XTEST"};
    EXPECT_FALSE(m_tool.inputText(QStringLiteral("文字")));
    EXPECT_TRUE(m_pasteboard.restoredAt);
    EXPECT_EQ(m_pasteboard.snapshot(), kUserClipboard);
}

TEST_F(ClipboardToolTest, APasteNobodyReadsAndContentNotReadWholeAreNotGivenBack)
{
    using Paste = ClipboardTool::Paste;
    using IfUnread = ClipboardTool::IfUnread;
    struct Case {
        const char* name;
        bool read;
        IfUnread ifUnread;
        QString missing;
        Paste paste;
        bool restored;
    };
    const Case cases[] = {
        {"read", true, IfUnread::Keep, {}, Paste::Read, true},
        {"unread, given back", false, IfUnread::Restore, {}, Paste::Unread, true},
        {"unread, kept for the user", false, IfUnread::Keep, {}, Paste::Unread, false},
        {"read, but the content was not read whole", true, IfUnread::Restore, QStringLiteral("未及时回答"), Paste::Read, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_pasteboard.restore(kUserClipboard));
        m_pasteboard.restoredAt.reset();
        m_pasteboard.missing = c.missing;
        if (c.read)
            readAfter(100ms);
        else
            m_poster.onPost = nullptr;
        EXPECT_EQ(m_tool.paste(QStringLiteral("文字"), ClipboardTool::Chords::Standard, c.ifUnread), c.paste);
        readAt();
        EXPECT_EQ(m_pasteboard.restoredAt.has_value(), c.restored);
        const Pasteboard::Snapshot ours{{.target = "UTF8_STRING", .type = "UTF8_STRING", .data = QStringLiteral("文字").toUtf8()}};
        EXPECT_EQ(m_pasteboard.snapshot(), c.restored ? kUserClipboard : ours);
    }
}

// The copy chord goes only once the user's modifiers are up: posted over held keys, its releases
// would release them for every application (and Shift would make it another shortcut).
TEST_F(ClipboardToolTest, TheCopyChordWaitsForTheUsersModifiersToGoUp)
{
    using Chords = ClipboardTool::Chords;
    struct Case {
        const char* name;
        Chords chords;
        std::chrono::milliseconds heldFor;
        bool posted;
    };
    const Case cases[] = {
        {"Control+C, keys up soon", Chords::Standard, 200ms, true},
        {"Control+Shift+C, keys up soon", Chords::Terminal, 200ms, true},
        {"Control+C, keys held on", Chords::Standard, 2s, false},
        {"Control+Shift+C, keys held on", Chords::Terminal, 2s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_poster.posted.clear();
        const Clock::time_point start = Clock::now();
        m_poster.modifiersHeld = [&] { return Clock::now() < start + c.heldFor; };
        m_tool.copySelection(c.chords);
        EXPECT_EQ(!m_poster.posted.isEmpty(), c.posted);
        if (c.posted) {
            EXPECT_GE(m_poster.postedAt, start + c.heldFor);
        }
        EXPECT_EQ(m_pasteboard.snapshot(), kUserClipboard);
    }
}
