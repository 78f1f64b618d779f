// Every window, page and sheet of the program read back over the test environment's AT-SPI bus,
// the way a screen reader or a tool that drives the program sees it: shown in a program of their
// own (this process could not answer the bus while it waits for it), reached by that program's
// commands and by pressing the page rows over the bus, and walked for controls without a name.
//
// Qt 6.4's buttons offer "Press" on the bus but do nothing with it (their press handler is not
// invokable before a later Qt), so the program's commands click them; the rows that have a press
// of their own are pressed over the bus.
#include "support/TestEnvironment.h"
#include "support/XTestInput.h"
#include "textinput/ClipboardTool.h"
#include "ui/atspi/AtspiTree.h"
#include "util/DictationSettings.h"
#include "util/HotkeySettings.h"

#include <QProcess>

#include <X11/keysym.h>
#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

using namespace std::chrono_literals;
using TestEnvironment::waitUntil;

namespace {

class WindowsAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run inside scripts/test-env";
        ASSERT_LE(atspi_init(), 1);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        m_windows.setProcessEnvironment(environment);
        m_windows.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windows.start(QStringLiteral(ACCESSIBLE_WINDOWS), {});
        ASSERT_TRUE(answer("ready", 60s));
    }

    void TearDown() override
    {
        m_windows.closeWriteChannel();
        if (!m_windows.waitForFinished(10000))
            m_windows.kill();
        m_windows.waitForFinished(5000);
    }

    // Reads the helper's output until a line starts with that text (the pages print lines of
    // their own too); that line, without its end.
    std::optional<QByteArray> lineStarting(const QByteArray& start, std::chrono::milliseconds timeout = 60s)
    {
        std::optional<QByteArray> found;
        waitUntil([&] {
            while (!found && m_windows.canReadLine()) {
                if (const QByteArray line = m_windows.readLine(); line.startsWith(start))
                    found = line.trimmed();
            }
            return found.has_value();
        }, timeout);
        return found;
    }

    bool answer(const QByteArray& line, std::chrono::milliseconds timeout = 60s)
    {
        return lineStarting(line, timeout).has_value();
    }

    // The stored value of that key, as the helper prints it ("absent" when there is none).
    QString setting(const QString& key)
    {
        const QByteArray start = "setting " + key.toUtf8() + ' ';
        m_windows.write(start.trimmed() + "\n");
        const std::optional<QByteArray> line = lineStarting(start);
        EXPECT_TRUE(answer("shown setting"));
        return line ? QString::fromUtf8(line->mid(start.size())) : QStringLiteral("(no answer)");
    }

    bool command(const QByteArray& line)
    {
        m_windows.write(line + "\n");
        return answer("shown " + line);
    }

    std::optional<Element> application() const
    {
        Element desktop(atspi_get_desktop(0));
        for (const Element& candidate : desktop.children()) {
            if (atspi_accessible_get_process_id(candidate.get(), nullptr) == uint(m_windows.processId())) {
                atspi_accessible_clear_cache(candidate.get());
                return candidate;
            }
        }
        return std::nullopt;
    }

    QList<Control> controls() const
    {
        QList<Control> found;
        if (const std::optional<Element> app = application())
            collect(*app, QString(), found);
        return found;
    }

    // The control of that role and name on screen.
    static std::optional<Control> find(const QList<Control>& controls, const QString& role, const QString& name)
    {
        for (const Control& control : controls) {
            if (control.shown && control.role == role && control.name == name)
                return control;
        }
        return std::nullopt;
    }

    static bool showsAll(const QList<Control>& controls, const QList<QPair<QString, QString>>& expected)
    {
        return std::all_of(expected.begin(), expected.end(),
                           [&](const auto& control) { return find(controls, control.first, control.second).has_value(); });
    }

    // "role [name]" of each control, "(…)" around those not on screen.
    static QStringList describe(const QList<Control>& controls)
    {
        QStringList lines;
        for (const Control& control : controls) {
            const QString line = control.role + " [" + control.name + "]";
            lines.append(control.shown ? line : "(" + line + ")");
        }
        return lines;
    }

    // Waits until every (role, name) is on screen and two walks in a row agree (what a page being
    // replaced showed has gone); the controls then.
    QList<Control> waitFor(const QList<QPair<QString, QString>>& expected)
    {
        QList<Control> tree;
        if (!waitUntil([&] { return showsAll(tree = controls(), expected); }))
            ADD_FAILURE() << "not all of the expected controls showed; seen: " << describe(tree).join(", ").toStdString();
        EXPECT_TRUE(waitUntil([&] {
            const QStringList before = describe(tree);
            return describe(tree = controls()) == before;
        })) << "the controls keep changing";
        return tree;
    }

    // Presses the shown control of that role and name.
    bool press(const QString& role, const QString& name)
    {
        const std::optional<Control> control = find(waitFor({{role, name}}), role, name);
        return control && control->element.perform(QStringLiteral("Press"));
    }

    Focus focus() const
    {
        Focus found;
        if (const std::optional<Element> app = application())
            findFocus(*app, QString(), found);
        return found;
    }

    // Presses the key on the X server's keyboard, for a key whose effect the caller waits for:
    // a Return or an Escape may leave no control focused, so there is no focus to wait for.
    void tap(quint32 keysym) { m_keys.tap(m_keys.keycode(keysym)); }

    // Presses the key on the X server's keyboard; the focus once it has moved (or, for keys that
    // need not move it, once it settles).
    Focus press(quint32 keysym, bool movesFocus = true)
    {
        const Focus before = focus();
        m_keys.tap(m_keys.keycode(keysym));
        Focus after;
        if (movesFocus)
            waitUntil([&] { after = focus(); return after.element && after.path != before.path; });
        else
            waitUntil([&] { after = focus(); return after.element.has_value(); });
        return after;
    }

    // Tab until the focus is on that (role, name), at most `limit` presses; every focus on the way
    // is recorded as "role [name]", and must be on screen.
    bool tabTo(const QString& role, const QString& name, QStringList& seen, int limit = 60)
    {
        for (int i = 0; i < limit; ++i) {
            const Focus now = press(XK_Tab);
            seen.append(now.role + " [" + now.name + "]");
            EXPECT_TRUE(now.shown) << "the focus is off screen: " << seen.last().toStdString();
            if (now.role == role && now.name == name)
                return true;
        }
        return false;
    }

    // The names of the dialogs on screen.
    QStringList dialogs() const
    {
        QStringList names;
        const std::function<void(const Element&, int)> visit = [&](const Element& element, int depth) {
            for (const Element& child : element.children()) {
                if (child.role() == QStringLiteral("dialog") && child.has(ATSPI_STATE_SHOWING))
                    names.append(child.name().value_or(QString()));
                if (depth < 40)
                    visit(child, depth + 1);
            }
        };
        if (const std::optional<Element> app = application())
            visit(*app, 0);
        return names;
    }

    // The texts on screen that a screen reader reads out of the tree.
    QStringList shownTexts() const
    {
        QStringList texts;
        const std::function<void(const Element&, int)> visit = [&](const Element& element, int depth) {
            for (const Element& child : element.children()) {
                const QString role = child.role().value_or(QString());
                if ((role == QStringLiteral("static") || role == QStringLiteral("label")) && child.has(ATSPI_STATE_SHOWING))
                    texts.append(child.name().value_or(QString()));
                if (depth < 40)
                    visit(child, depth + 1);
            }
        };
        if (const std::optional<Element> app = application())
            visit(*app, 0);
        return texts;
    }

    QProcess m_windows;
    XTestInput m_keys{XTestInput::Source::UserDevices};
};

// A way to a window or a page: a command of the program, or a control pressed over the bus by its
// role and name.
struct Command {
    QByteArray line;
    bool untilExpected = false; // again and again, until what is expected shows
};
// A press of the control's own action over the bus: what a screen reader's "activate" sends.
struct Press {
    QString role;
    QString name;
};

struct Step {
    const char* what;
    std::variant<Command, Press> way;
    QList<QPair<QString, QString>> expected; // (role, name) that must show once it is there
};

const QString kButton = QStringLiteral("push button");
const QString kField = QStringLiteral("text");
const QString kSwitch = QStringLiteral("check box");
const QString kMenu = QStringLiteral("combo box");
const QString kTab = QStringLiteral("page tab");
const QString kRow = QStringLiteral("list item");

} // namespace

TEST_F(WindowsAccessibilityTest, EveryControlOfEveryWindowPageAndSheetHasItsNameAndRole)
{
    const Step steps[] = {
        {"the main window on the dashboard", Command{"main"},
         {{kTab, "仪表盘"}, {kTab, "智能优化"}, {kTab, "热词"}, {kTab, "设置"}, {kButton, "账号菜单"},
          {kButton, "查看使用教程"}, {kButton, "刷新数据"}, {kButton, "访问官网"}, {kButton, "打开设置"},
          {kButton, "查看旅程"}, {kField, "语音输入练习"}}},
        {"the milestone journey", Command{"click journeyButton"}, {{kButton, "关闭"}, {kButton, "分享这一刻"}}},
        {"its share menu", Command{"click shareButton"}, {{"menu item", "复制"}, {"menu item", "邮件"}}},
        {"back on the dashboard", Command{"click closeJourneyButton"}, {{kButton, "查看旅程"}}},
        {"the user menu", Command{"click userMenuButton"}, {{kButton, "注销"}}},
        {"the text-correction page", Press{kTab, "智能优化"}, {{kSwitch, "智能优化"}, {kButton, "新建分组"}, {kRow, "邮件"}}},
        {"the creation sheet", Command{"click createGroupButton"},
         {{kButton, "关闭"}, {kField, "分组名称"}, {kField, "提示词"}, {kButton, "选择应用"}, {kButton, "取消"},
          {kButton, "保存"}}},
        {"the application picker", Command{"click chooseAppsButton"}, {{kField, "搜索应用"}, {kButton, "完成"}}},
        {"the creation sheet again", Command{"click pickerDoneButton"}, {{kButton, "保存"}}},
        {"back on the list", Command{"click cancelButton"}, {{kRow, "邮件"}}},
        {"a group's detail", Press{kRow, "邮件"},
         {{kButton, "返回"}, {kButton, "编辑分组"}, {kButton, "删除分组"}}},
        {"the deletion alert", Command{"click deleteGroupButton"}, {{kButton, "删除"}, {kButton, "取消"}}},
        {"back on the detail", Command{"click cancelDeleteButton"}, {{kButton, "编辑分组"}}},
        {"the editing sheet", Command{"click editGroupButton"}, {{kField, "分组名称"}, {kButton, "删除「Thunderbird」"}}},
        {"back on the detail, the sheet closed", Command{"click cancelButton"}, {{kButton, "编辑分组"}}},
        {"the hot-word page", Press{kTab, "热词"}, {{kField, "热词"}, {kMenu, "权重"}, {kButton, "添加"}, {kButton, "编辑"}}},
        {"the settings page", Press{kTab, "设置"},
         {{kButton, "检查更新"}, {kSwitch, "开机启动"}, {kSwitch, "启用音效"}, {kMenu, "录音热键"},
          {kSwitch, "鼠标中键触发"}, {kMenu, "AI 助手热键"}, {kMenu, "悬浮窗位置"}}},
        {"the recording history", Command{"select 2"},
         {{kButton, "刷新列表"}, {kButton, "开始"}, {kButton, "结束"}, {kButton, "导入音频"}}},
        {"the real-time test page", Command{"select 5"}, {{kButton, "重置"}, {kMenu, "引擎类型"}, {kButton, "开始识别"}}},
        {"the dashboard again", Press{kTab, "仪表盘"}, {{kButton, "查看使用教程"}}},
        {"the tutorial", Command{"click tutorialButton"}, {{kButton, "跳过"}, {kButton, "下一步"}}},
        {"its last step", Command{"click nextButton", true}, {{kButton, "跳过"}, {kButton, "完成"}}},
        {"its celebration", Command{"click nextButton"}, {{kButton, "完成"}}},
        {"signed out", Command{"click signOutButton"}, {{kButton, "登录"}}},
        {"the sign-in sheet", Command{"click loginButton"},
         {{kField, "手机号"}, {kField, "验证码"}, {kButton, "获取验证码"}, {kButton, "关闭"}}},
        {"the onboarding's welcome", Command{"onboarding 0 0"}, {{kButton, "开始设置"}}},
        {"its accessibility step", Command{"onboarding 1 0"}, {{kButton, "开启辅助功能"}}},
        {"its accessibility step, granted", Command{"onboarding 1 1"}, {{kButton, "继续"}}},
        {"its microphone step", Command{"onboarding 2 0"}, {{kButton, "检测麦克风"}}},
        {"its microphone step, granted", Command{"onboarding 2 1"}, {{kButton, "继续"}}},
        {"its restart step", Command{"onboarding 3 1"}, {{kButton, "立即重启"}}},
        {"its completion", Command{"onboarding 4 1"}, {{kButton, "开始体验"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (const auto* control = std::get_if<Press>(&step.way))
            ASSERT_TRUE(press(control->role, control->name)) << control->name.toStdString();
        else if (const auto* line = std::get_if<Command>(&step.way); !line->untilExpected)
            ASSERT_TRUE(command(line->line));
        else
            ASSERT_TRUE(waitUntil([&] { return showsAll(controls(), step.expected) || !command(line->line); }, 60s));
        const QList<Control> tree = waitFor(step.expected);
        const QStringList lines = describe(tree);
        for (qsizetype i = 0; i < tree.size(); ++i) {
            EXPECT_FALSE(tree[i].name.isEmpty()) << "a " << tree[i].role.toStdString() << " without a name in "
                                                 << tree[i].path.toStdString() << ", after "
                                                 << lines.value(i - 1).toStdString();
        }
    }
}

// A screen reader flips a switch with the element's own action, Toggle or Press, not with the
// pointer: each flip reaches the setting and shows, and the next flip does too.
TEST_F(WindowsAccessibilityTest, EverySwitchFlippedOverTheBusChangesItsSetting)
{
    struct Case {
        QString tab;
        QString name;
        QString key;
    };
    const Case cases[] = {
        {"设置", "开机启动", "/vorlin/launch_at_login"},
        {"设置", "启用音效", DictationSettings::SoundEffectsKey},
        {"设置", "鼠标中键触发", HotkeySettings::MouseMiddleTriggerKey},
        {"设置", "Claude Code 增强模式", QString::fromLatin1(ClipboardTool::EnhancementKey)},
        {"设置", "Over Over 识别", DictationSettings::OverOverEnableKey},
        {"智能优化", "智能优化", DictationSettings::TextCorrectionEnabledKey},
    };
    ASSERT_TRUE(command("main"));
    QString shownTab;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (c.tab != shownTab) {
            ASSERT_TRUE(press(kTab, c.tab));
            if (c.tab == QStringLiteral("设置")) {
                ASSERT_TRUE(command("click cloudTab")); // the cloud engine's switch shows with it
            }
            shownTab = c.tab;
        }
        for (const char* flip : {"a flip", "the flip back"}) {
            SCOPED_TRACE(flip);
            // On the page, perhaps scrolled away: a screen reader reaches it all the same.
            const auto onPage = [&] {
                const QList<Control> all = controls();
                const auto found = std::find_if(all.begin(), all.end(), [&](const Control& control) {
                    return control.role == kSwitch && control.name == c.name;
                });
                return found == all.end() ? std::nullopt : std::optional<Control>(*found);
            };
            std::optional<Control> control;
            ASSERT_TRUE(waitUntil([&] { return (control = onPage()).has_value(); }));
            const QStringList actions = control->element.actions();
            const QString action = actions.contains(QStringLiteral("Toggle")) ? QStringLiteral("Toggle") : QStringLiteral("Press");
            ASSERT_TRUE(actions.contains(action)) << actions.join(", ").toStdString();
            const bool wasOn = control->element.has(ATSPI_STATE_CHECKED);
            const QString expected = wasOn ? QStringLiteral("false") : QStringLiteral("true");
            ASSERT_TRUE(control->element.perform(action));
            QString stored;
            EXPECT_TRUE(waitUntil([&] { return (stored = setting(c.key)) == expected; }))
                << "stored: " << stored.toStdString();
            EXPECT_TRUE(waitUntil([&] {
                const std::optional<Control> now = onPage();
                return now && now->element.has(ATSPI_STATE_CHECKED) != wasOn;
            })) << "the switch shows the new state";
        }
    }
}

// Without a mouse: the keyboard's Tab, Return and Escape alone walk the sidebar, every page, the
// sheets and the onboarding; the focus is always on screen and on a named control, and the sheets
// are dialogs named after their headings.
TEST_F(WindowsAccessibilityTest, EveryPageAndSheetIsWalkedWithTheKeyboardAlone)
{
    ASSERT_TRUE(m_keys.isConnected());
    ASSERT_TRUE(command("main"));
    ASSERT_TRUE(waitFor({{kButton, "查看使用教程"}}).size() > 0);
    QStringList seen;
    const auto walk = [&](const QString& role, const QString& name) {
        const bool reached = tabTo(role, name, seen);
        EXPECT_TRUE(reached) << "Tab never reached " << role.toStdString() << " [" << name.toStdString()
                             << "]; reached: " << seen.join(", ").toStdString();
        seen.clear();
        return reached;
    };

    // The dashboard, then out of its practice field and round to the sidebar.
    for (const char* name : {"查看使用教程", "刷新数据", "访问官网"})
        walk(kButton, name);
    walk(kButton, "打开设置");
    walk(kButton, "查看旅程");
    walk(kField, "语音输入练习");
    walk(kTab, "仪表盘");
    walk(kButton, "账号菜单");

    // Each page from its sidebar row, and its controls.
    ASSERT_TRUE(walk(kTab, "热词"));
    press(XK_Return, false);
    for (const auto& [role, name] : QList<QPair<QString, QString>>{{kField, "热词"}, {kMenu, "权重"}, {kButton, "编辑"}})
        walk(role, name);
    press(XK_Return, false); // edit mode: the delete buttons join the chain
    walk(kButton, "删除「澜笺」");

    ASSERT_TRUE(walk(kTab, "智能优化"));
    press(XK_Return, false);
    walk(kSwitch, "智能优化");
    ASSERT_TRUE(walk(kButton, "新建分组"));
    tap(XK_Return);
    EXPECT_TRUE(waitUntil([&] { return dialogs().contains(QStringLiteral("新建分组")); })) << dialogs().join(", ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return focus().name == QStringLiteral("分组名称"); }))
        << "the sheet opens at its first control, not at " << focus().name.toStdString();
    walk(kField, "提示词");
    walk(kButton, "选择应用"); // Tab left the prompt editor
    walk(kButton, "取消");
    walk(kButton, "关闭");
    walk(kField, "分组名称"); // and came round inside the sheet
    tap(XK_Escape);
    EXPECT_TRUE(waitUntil([&] { return dialogs().isEmpty(); }));
    ASSERT_TRUE(walk(kRow, "邮件"));
    tap(XK_Return);
    ASSERT_TRUE(waitFor({{kButton, "返回"}}).size() > 0) << "on the group's detail";
    walk(kButton, "返回");
    tap(XK_Return);
    ASSERT_TRUE(waitFor({{kButton, "新建分组"}}).size() > 0) << "back on the list";

    ASSERT_TRUE(walk(kTab, "设置"));
    press(XK_Return, false);
    for (const auto& [role, name] : QList<QPair<QString, QString>>{
             {kSwitch, "开机启动"}, {kSwitch, "启用音效"}, {kMenu, "录音热键"}, {kSwitch, "鼠标中键触发"},
             {kMenu, "AI 助手热键"}, {kMenu, "悬浮窗位置"}, {kSwitch, "Claude Code 增强模式"}, {kButton, "云端模型"}})
        walk(role, name); // each on screen when it has the focus: the page scrolls to it
    press(XK_Return, false);
    walk(kSwitch, "Over Over 识别");

    // Sign out, then sign in from the keyboard: the sheet takes the focus, Escape closes it.
    ASSERT_TRUE(walk(kButton, "账号菜单"));
    press(XK_Return, false);
    ASSERT_TRUE(walk(kButton, "注销"));
    tap(XK_Return);
    ASSERT_TRUE(waitFor({{kButton, "登录"}}).size() > 0) << "signed out";
    ASSERT_TRUE(walk(kButton, "登录"));
    tap(XK_Return);
    EXPECT_TRUE(waitUntil([&] { return dialogs().contains(QStringLiteral("手机号登录")); })) << dialogs().join(", ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return focus().name == QStringLiteral("手机号"); })) << focus().name.toStdString();
    for (const auto& [role, name] : QList<QPair<QString, QString>>{
             {kField, "验证码"}, {kButton, "登录"}, {kButton, "《用户协议》"}, {kButton, "关闭"}, {kField, "手机号"}})
        walk(role, name);
    tap(XK_Escape);
    EXPECT_TRUE(waitUntil([&] { return dialogs().isEmpty(); })) << dialogs().join(", ").toStdString();

    // The onboarding's sheet: its first button has the focus, Return goes on.
    ASSERT_TRUE(command("onboarding 0 0"));
    EXPECT_TRUE(waitUntil([&] { return dialogs().contains(QStringLiteral("欢迎使用 澜笺输入法")); }))
        << dialogs().join(", ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return focus().name == QStringLiteral("开始设置"); })) << focus().name.toStdString();
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("让语音成为您的输入方式"))) << shownTexts().join(", ").toStdString();
    ASSERT_TRUE(command("onboarding 1 0"));
    EXPECT_TRUE(waitUntil([&] { return dialogs().contains(QStringLiteral("辅助功能权限")); })) << dialogs().join(", ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return focus().name == QStringLiteral("开启辅助功能"); })) << focus().name.toStdString();
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("请按照以下步骤授予权限"))) << shownTexts().join(", ").toStdString();

    // The tutorial's card, read from the tree; with no compositor it says where the overlay is.
    ASSERT_TRUE(command("select 0"));
    ASSERT_TRUE(waitFor({{kButton, "查看使用教程"}}).size() > 0);
    ASSERT_TRUE(command("click tutorialButton"));
    EXPECT_TRUE(waitUntil([&] { return shownTexts().contains(QStringLiteral("发现悬浮窗")); }, 30s))
        << shownTexts().join(", ").toStdString();
    EXPECT_TRUE(shownTexts().filter(QStringLiteral("它在屏幕的")).size() == 1) << shownTexts().join(", ").toStdString();
}
