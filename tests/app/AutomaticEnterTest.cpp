// The automatic Enter on a manual clock, with the key posting noted instead of sent.
#include "app/AutomaticEnter.h"

#include "support/ApiTestFixture.h"
#include "support/FakeWorkspace.h"
#include "support/ManualScheduler.h"

using namespace std::chrono_literals;
using KeyStroke = KeyEventPoster::KeyStroke;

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

class AutomaticEnterTest : public ApiTestFixture {
protected:
    void SetUp() override
    {
        ApiTestFixture::SetUp();
        settings().setString("/vorlin/over_over/enable", "true");
        workspace.frontmost = RunningApplication{.bundleIdentifier = "org.example.chat", .localizedName = "聊天"};
        workspace.activeWindow = 7;
    }

    AutomaticEnter::Dependencies dependencies()
    {
        return {
            .scheduleOnMain = scheduler.scheduler(),
            .workspace = &workspace,
            .keys = {
                .isTrusted = [this] { return trusted; },
                .canCreateEvents = [] { return true; },
                .post = [this](const QList<KeyStroke>& strokes) -> std::optional<Error> {
                    ++attempts;
                    if (failPosts)
                        return Error{.domain = KeyEventPoster::ErrorDomain, .code = 3};
                    posted.append(describe(strokes));
                    return std::nullopt;
                },
                .sleep = [this](std::chrono::milliseconds pause) { sleeps.append(int(pause.count())); },
                .lockedReason = [this] { return lockedReason; },
            },
        };
    }

    // Asks for the press after a result, then lets the 0.8 s pass.
    void afterResult(std::optional<bool> overOver)
    {
        enter.handleOverOverIfNeeded({.text = "好", .over_over = overOver});
        scheduler.advance(799ms);
        EXPECT_TRUE(posted.isEmpty());
        scheduler.advance(1ms);
    }

    ManualScheduler scheduler;
    FakeWorkspace workspace;
    bool trusted = true;
    bool failPosts = false;
    std::optional<QString> lockedReason; // none: the screen is not locked
    int attempts = 0;
    QList<QStringList> posted;
    QList<int> sleeps;
    AutomaticEnter enter{dependencies()};
};

} // namespace

TEST_F(AutomaticEnterTest, EachKeyTypePostsItsStrokesInOrder)
{
    const QStringList plain{"36 down 100", "36 up 0"};
    const std::pair<std::optional<QString>, QStringList> cases[] = {
        {std::nullopt, plain},
        {"enter", plain},
        {"Enter", plain},
        {"shift_Enter", plain},
        {"shift_enter", {"56 down 20", "36 down 50", "36 up 20", "56 up 0"}},
        {"ctrl_enter", {"59 down 20", "36 down 50", "36 up 20", "59 up 0"}},
    };
    for (const auto& [keyType, strokes] : cases) {
        SCOPED_TRACE(keyType.value_or("(absent)").toStdString());
        settings().set("/vorlin/over_over/key_type", keyType ? std::optional<SettingsStore::Value>(*keyType) : std::nullopt);
        posted.clear();
        afterResult(true);
        EXPECT_EQ(posted, QList<QStringList>{strokes});
    }
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 模拟按键执行结果: 成功")));
}

TEST_F(AutomaticEnterTest, NothingIsPressedWithoutTheSwitchTheFlagOrTheTrust)
{
    afterResult(std::nullopt);
    afterResult(false);
    EXPECT_TRUE(log().contains(QStringLiteral("🚫 over_over未触发 - 功能启用: true, over_over值: nil")));
    EXPECT_TRUE(log().contains(QStringLiteral("🚫 over_over未触发 - 功能启用: true, over_over值: false")));

    settings().setString("/vorlin/over_over/enable", "TRUE");
    afterResult(true);
    EXPECT_TRUE(log().contains(QStringLiteral("🚫 over_over未触发 - 功能启用: false, over_over值: true")));

    settings().setString("/vorlin/over_over/enable", "true");
    trusted = false;
    afterResult(true);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 模拟按键失败：缺少辅助功能权限")));
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 模拟按键执行结果: 失败")));
}

TEST_F(AutomaticEnterTest, AFocusChangeInTheMeantimePressesNothing)
{
    enter.handleOverOverIfNeeded({.text = "好", .over_over = true});
    workspace.activeWindow = 8; // another window of the same application
    scheduler.advance(800ms);
    enter.handleOverOverIfNeeded({.text = "好", .over_over = true});
    workspace.frontmost->bundleIdentifier = "org.example.other";
    scheduler.advance(800ms);
    EXPECT_EQ(attempts, 0);
    EXPECT_EQ(log().count(QStringLiteral("🔑 焦点已变化，跳过模拟按键")), 2);
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 焦点是否发生变化: true")));
}

TEST_F(AutomaticEnterTest, AScreenLockedInTheMeantimeGetsNoKey)
{
    enter.handleOverOverIfNeeded({.text = "好", .over_over = true});
    lockedReason = QStringLiteral("键盘被其他程序占用（如锁屏程序）");
    scheduler.advance(800ms);
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("🔑 键盘被其他程序占用（如锁屏程序），跳过模拟按键")));

    lockedReason.reset();
    afterResult(true);
    EXPECT_EQ(posted.size(), 1) << "unlocked, the press goes out again";
}

TEST_F(AutomaticEnterTest, AFailingPostIsTriedThreeTimes)
{
    failPosts = true;
    afterResult(true);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(sleeps, (QList<int>{200, 200, 200, 200, 200})); // after each attempt, and before each retry
    EXPECT_TRUE(log().contains(QStringLiteral("❌ 模拟按键最终失败，已尝试 3 次")));
    EXPECT_TRUE(log().contains(QStringLiteral("⏎ 模拟回车键失败：无法创建键盘事件 (virtualKey: 0x24)")));
}
