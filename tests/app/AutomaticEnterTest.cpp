// The automatic Enter on a manual clock, with the key posting noted instead of sent.
#include "app/AutomaticEnter.h"

#include "platform/input/InputMonitor.h"
#include "support/ApiTestFixture.h"
#include "support/FakeWorkspace.h"
#include "support/ManualScheduler.h"

using namespace std::chrono_literals;
using KeyStroke = KeyEventPoster::KeyStroke;
using TestEnvironment::waitUntil;

namespace {

// "36 down 100", "36 up 0", … for each stroke.
QStringList describe(const QList<KeyStroke>& strokes)
{
    QStringList lines;
    for (const KeyStroke& stroke : strokes) {
        lines.append(QStringLiteral("%1 %2 %3").arg(stroke.code).arg(stroke.pressed ? "down" : "up")
                         .arg(stroke.pauseAfter.count()));
    }
    return lines;
}

// Each test changes the settings, the fake workspace or the flags below, asks for a press through
// request() or afterResult(), and then reads what the fakes noted. Time moves only through
// scheduler.advance(), so a change made between request() and the advance falls inside the delay
// before the press.
class AutomaticEnterTest : public ApiTestFixture {
protected:
    void SetUp() override
    {
        ApiTestFixture::SetUp();
        settings().setString("/vorlin/over_over/enable", "true");
        workspace.frontmost = RunningApplication{.bundleIdentifier = "org.example.chat", .localizedName = "聊天"};
        workspace.activeWindow = 7;
    }

    // The typing thread's part runs at once, here.
    AutomaticEnter::Dependencies dependencies()
    {
        return {
            .scheduleOnMain = scheduler.scheduler(),
            .onTypingThread = [this](std::function<void(const AutomaticEnter::Keys&)> job) { job(keys()); },
        };
    }
    AutomaticEnter::Keys keys()
    {
        // The lambdas read the fixture's fields through `this` when they are called, not when the
        // struct is built. A flag flipped after the request therefore still counts for the press.
        return {
            .workspace = &workspace,
            .isTrusted = [this] { return trusted; },
            .canCreateEvents = [] { return true; },
            .post = [this](const QList<KeyStroke>& strokes) -> std::optional<Error> {
                // Counted before the failure check, so attempts includes failed posts while posted
                // holds only the successful ones. An expectation of zero attempts thus proves that
                // posting was not even tried.
                ++attempts;
                if (failPosts)
                    return Error{.domain = KeyEventPoster::ErrorDomain, .code = 3};
                posted.append(describe(strokes));
                return std::nullopt;
            },
            .waitUntilKeysFree = [this](quint32 allowedFlags) {
                waitedFor.append(allowedFlags);
                // The hook runs before the wait answers, so a focus change made in it is already
                // in place when the press goes on.
                if (whileKeysHeld)
                    whileKeysHeld();
                return keysFree;
            },
            .sleep = [this](std::chrono::milliseconds pause) { sleeps.append(int(pause.count())); },
            .lockedReason = [this] { return lockedReason; },
        };
    }

    // Asks for the press after a result; once the focus is read, the 0.8 s are on the clock.
    void request(std::optional<bool> overOver = true)
    {
        // Taken before the call, so that a job left on the clock by an earlier request cannot end
        // the wait below too soon.
        const int pending = scheduler.pendingCount();
        enter.handleOverOverIfNeeded({.text = "好", .over_over = overOver}, [this] { ++finished; });
        // Without the flag or the switch no press is scheduled, and waiting for one would only
        // time out. A failing ASSERT_TRUE leaves just this helper; the calling test carries on.
        if (overOver == true && AutomaticEnter::isEnabled())
            ASSERT_TRUE(waitUntil([&] { return scheduler.pendingCount() > pending; }));
    }
    // The request, then the 0.8 s, and the press's end told.
    void afterResult(std::optional<bool> overOver)
    {
        // finished adds up over a whole test, so the end of this request is measured against the
        // count before it.
        const int finishedBefore = finished;
        request(overOver);
        // Stopping 1 ms short and then taking the last step pins the delay to 800 ms: an earlier
        // press fails the emptiness check. That check also means posted must be empty when this
        // helper is called.
        scheduler.advance(799ms);
        EXPECT_TRUE(posted.isEmpty());
        scheduler.advance(1ms);
        EXPECT_TRUE(waitUntil([&] { return finished == finishedBefore + 1; }));
    }

    ManualScheduler scheduler;
    FakeWorkspace workspace;
    bool trusted = true;
    bool failPosts = false;
    bool keysFree = true;
    std::function<void()> whileKeysHeld; // what happens while the press waits for the keys
    std::optional<QString> lockedReason; // none: the screen is not locked
    int attempts = 0;
    int finished = 0;
    QList<QStringList> posted;
    QList<quint32> waitedFor; // the modifier flags each wait allowed
    QList<int> sleeps;
    // Declared last because members are constructed in order of declaration: dependencies()
    // already calls scheduler.scheduler(), so the scheduler must exist by then.
    AutomaticEnter enter{dependencies()};
};

} // namespace

TEST_F(AutomaticEnterTest, EachKeyTypePostsItsStrokesInOrderOnceOnlyItsOwnModifierMayBeHeld)
{
    // Each entry reads code, direction and the pause after it in milliseconds: key 36 goes down,
    // is held for 100 ms and comes up with no pause after it. The key types that expect this list
    // show that the match is exact: "shift_Enter" differs from "shift_enter" by one capital and
    // gets the plain key.
    const QStringList plain{"36 down 100", "36 up 0"};
    const struct {
        std::optional<QString> keyType;
        QStringList strokes;
        quint32 allowed;
    } cases[] = {
        {std::nullopt, plain, 0},
        {"enter", plain, 0},
        {"Enter", plain, 0},
        {"shift_Enter", plain, 0},
        {"shift_enter", {"56 down 20", "36 down 50", "36 up 20", "56 up 0"}, InputMonitor::ShiftFlag},
        {"ctrl_enter", {"59 down 20", "36 down 50", "36 up 20", "59 up 0"}, InputMonitor::ControlFlag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyType.value_or("(absent)").toStdString());
        settings().set("/vorlin/over_over/key_type", c.keyType ? std::optional<SettingsStore::Value>(*c.keyType) : std::nullopt);
        // Both lists grow with each press, and afterResult() expects posted to be empty until the
        // delay has passed.
        posted.clear();
        waitedFor.clear();
        afterResult(true);
        // The outer list has exactly one element, so a second post of the same strokes would fail
        // here. For "shift_enter", key 56 goes down first and comes up last, enclosing key 36.
        EXPECT_EQ(posted, QList<QStringList>{c.strokes});
        EXPECT_EQ(waitedFor, QList<quint32>{c.allowed});
    }
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 模拟按键执行结果: 成功")));
    EXPECT_TRUE(log().contains(QStringLiteral("🎯 当前焦点应用: 聊天 (org.example.chat)")));
}

TEST_F(AutomaticEnterTest, NothingIsPressedWithoutTheSwitchTheFlagOrTheTrust)
{
    afterResult(std::nullopt);
    afterResult(false);
    EXPECT_TRUE(log().contains(QStringLiteral("🚫 over_over未触发 - 功能启用: true, over_over值: nil")));
    EXPECT_TRUE(log().contains(QStringLiteral("🚫 over_over未触发 - 功能启用: true, over_over值: false")));

    // Only the capitals differ from the value used in SetUp(), yet the log then reports the
    // feature as off.
    settings().setString("/vorlin/over_over/enable", "TRUE");
    afterResult(true);
    EXPECT_TRUE(log().contains(QStringLiteral("🚫 over_over未触发 - 功能启用: false, over_over值: true")));
    EXPECT_EQ(finished, 3) << "told at once when no press follows";

    settings().setString("/vorlin/over_over/enable", "true");
    // Switch and flag are both on again, so this request does go through the delay; the missing
    // trust stops it before a post is attempted, and its end is still told.
    trusted = false;
    afterResult(true);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 模拟按键失败：缺少辅助功能权限")));
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 模拟按键执行结果: 失败")));
}

// Another application, another window of the same one, or a window the user switched to while
// still holding the keys the press waited for.
TEST_F(AutomaticEnterTest, AFocusChangeInTheMeantimePressesNothing)
{
    // The changes add up, as nothing is reset between rounds. The second round starts with window
    // 8 and alters only the application, so that alone must count as a change. The third only
    // installs the hook, so the window turns to 9 after the delay, during the wait for the keys; a
    // focus check made only before that wait would miss it.
    const std::function<void()> changes[] = {
        [this] { workspace.activeWindow = 8; },
        [this] { workspace.frontmost->bundleIdentifier = "org.example.other"; },
        [this] { whileKeysHeld = [this] { workspace.activeWindow = 9; }; },
    };
    for (const auto& change : changes) {
        request();
        change();
        scheduler.advance(800ms);
    }
    EXPECT_EQ(attempts, 0);
    EXPECT_EQ(log().count(QStringLiteral("🔑 焦点已变化，跳过模拟按键")), 3);
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 焦点是否发生变化: true")));
    // A skipped press must still report its end, once for each of the three requests.
    EXPECT_TRUE(waitUntil([&] { return finished == 3; }));
}

// Keys the user holds past the wait (a held Alt would make it Alt+Enter) or a locked screen.
TEST_F(AutomaticEnterTest, KeysStillHeldOrAScreenLockedInTheMeantimeGetNoKey)
{
    keysFree = false;
    afterResult(true);
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 修饰键一直按着，跳过模拟按键")));

    keysFree = true;
    request();
    // Set after the request and before the delay ends, so the lock has to be looked up at the time
    // of the press. The reason's text reappears at the start of the logged line.
    lockedReason = QStringLiteral("键盘被其他程序占用（如锁屏程序）");
    scheduler.advance(800ms);
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 键盘被其他程序占用（如锁屏程序），跳过模拟按键")));

    lockedReason.reset();
    afterResult(true);
    EXPECT_EQ(posted.size(), 1) << "free and unlocked, the press goes out again";
}

TEST_F(AutomaticEnterTest, AFailingPostIsTriedThreeTimes)
{
    failPosts = true;
    afterResult(true);
    EXPECT_EQ(attempts, 3);
    // Three attempts give three pauses after them and the two retries add one each: 3 + 2 = 5, or
    // 1000 ms that are noted here and not slept.
    EXPECT_EQ(sleeps, (QList<int>{200, 200, 200, 200, 200})); // after each attempt, and before each retry
    EXPECT_TRUE(log().contains(QStringLiteral("❌ 模拟按键最终失败，已尝试 3 次")));
    // 0x24 is 36 in decimal, the key code in the strokes above.
    EXPECT_TRUE(log().contains(QStringLiteral("⏎ 模拟回车键失败：无法创建键盘事件 (virtualKey: 0x24)")));
}
