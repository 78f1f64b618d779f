// Text written into the focused field of another application through the accessibility bus, and
// into a field of this process through Qt.
#include "support/LogCapture.h"
#include "support/XTestInput.h"
#include "textinput/x11/TextInputX11Fixture.h"

#include <X11/keysym.h>

#include <QLineEdit>
#include <QRegularExpression>

namespace {

// One insertion and what it must leave behind. Positions count characters (code points), as the
// targets print them, not QString's UTF-16 units.
struct InsertionCase {
    const char* name;
    TextTarget::Toolkit toolkit;
    QString before;
    // Start and end, the end exclusive. With a selection the caret field is ignored, and the
    // target is started without a caret option.
    std::optional<std::pair<int, int>> selection;
    int caret = 0;
    QString inserted;
    QString after;
    int caretAfter = 0;
};

const QString kChinese = QStringLiteral("你好，世界");
// The thumb and its skin tone are two code points in four UTF-16 units, so the whole string is 7
// characters but 9 units, and a mix-up of the two counts shows in the caret.
const QString kEmoji = QStringLiteral("ok 👍🏽 好");

// Three toolkits, two texts and three situations make 18 cases, each run against a freshly started
// target.
std::vector<InsertionCase> insertionCases()
{
    std::vector<InsertionCase> cases;
    for (const TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk, TextTarget::Toolkit::Gtk4}) {
        for (const QString& inserted : {kChinese, kEmoji}) {
            // toUcs4() counts code points: 5 for kChinese and 7 for kEmoji, where size() would
            // give 9.
            const int length = int(inserted.toUcs4().size());
            // The caret stands behind the two characters 前文, so it must end at 2 + 5 = 7 for
            // kChinese and 2 + 7 = 9 for kEmoji.
            cases.push_back({"caret inside", toolkit, QStringLiteral("前文after"), std::nullopt, 2, inserted,
                             QStringLiteral("前文") + inserted + QStringLiteral("after"), 2 + length});
            // Characters 1 to 5 are 😀选中的. In UTF-16 units the same range is 1 to 6, so an offset
            // taken in the wrong unit would leave 的 behind.
            cases.push_back({"selection replaced", toolkit, QStringLiteral("a😀选中的b"), std::pair(1, 5), 0, inserted,
                             QStringLiteral("a") + inserted + QStringLiteral("b"), 1 + length});
            cases.push_back({"empty field", toolkit, QString(), std::nullopt, 0, inserted, inserted, length});
        }
    }
    return cases;
}

const char* toolkitName(TextTarget::Toolkit toolkit)
{
    return toolkit == TextTarget::Toolkit::Qt ? "Qt" : toolkit == TextTarget::Toolkit::Gtk ? "GTK 3" : "GTK 4";
}

QString caseName(const InsertionCase& c)
{
    // Whatever is not kChinese is called emoji; a third text would need a name of its own here to
    // be told apart in a failure.
    return QStringLiteral("%1 %2 %3").arg(toolkitName(c.toolkit), c.name, c.inserted == kChinese ? "Chinese" : "emoji");
}

// The messages of the log lines, without time, place and level.
QStringList messages(const QString& log)
{
    QStringList result;
    for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The first separator ends the prefix. A later one belongs to the message and stays, as in
        // "创建根元素 - 应用: ".
        const qsizetype at = line.indexOf(QLatin1String(" - "));
        if (line.contains(QLatin1String("[INFO]")) && at >= 0)
            result.append(line.mid(at + 3));
    }
    return result;
}

// Whether the wanted messages occur in this order among all of them (each a prefix of a line).
bool inOrder(const QStringList& all, const QStringList& wanted)
{
    // The position only moves forward, so other lines may stand between the wanted ones, but a
    // message found too early does not count: for A then B, the log B, A fails.
    qsizetype at = 0;
    for (const QString& message : wanted) {
        while (at < all.size() && !all[at].startsWith(message))
            ++at;
        if (at == all.size())
            return false;
        // Steps past the matched line, so that a message wanted twice needs two lines of its own.
        ++at;
    }
    return true;
}

} // namespace

// Runs each insertion case over the accessibility bus alone and checks the text, the caret, the
// reported method and application, and that neither keys nor the clipboard were used.
TEST_F(TextInputX11Test, TheFieldHoldsItsOldTextWithTheNewInPlaceAndTheCaretAfterIt)
{
    holdUserClipboard();
    const Pasteboard::Snapshot before = clipboardNow();
    // No paste could go out: the bus replaces a selection too.
    TextInputMgr::Options options = managerOptions();
    // With synthetic input at hand a selection would be replaced by a paste and reported as
    // ClipboardMethod, as the next test expects; without it the bus has to do the work in the
    // selection cases too.
    options.hasSyntheticInput = [] { return false; };
    TextInputMgr manager(options);
    for (const InsertionCase& c : insertionCases()) {
        SCOPED_TRACE(caseName(c).toStdString());
        TextTarget target({.toolkit = c.toolkit, .text = c.before, .selection = c.selection,
                           .caret = c.selection ? std::nullopt : std::optional(c.caret)});
        ASSERT_TRUE(target.isReady());
        const TextInputMgr::InputResult result = manager.inputTextToFocusedField(c.inserted);
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::AccessibilityMethod));
        EXPECT_EQ(result.application.value(QStringLiteral("processId")), QString::number(target.pid()));
        EXPECT_TRUE(target.waitForText(c.after)) << target.field().text.toStdString();
        // Waited for separately, as the target prints a line for a text change and another for a
        // caret change, and the new text may be seen before the final caret.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return target.field().caret == c.caretAfter; }))
            << target.field().caret;
        EXPECT_EQ(target.keys(), QStringList()) << "no key was sent";
    }
    EXPECT_EQ(m_pasteboard->activity().generation, 0u) << "the clipboard was never taken";
    EXPECT_EQ(clipboardNow(), before);
}

// Reads a selection that follows two characters of two UTF-16 units each, replaces it by a paste,
// and takes the replacement back with a single Control+Z.
TEST_F(TextInputX11Test, ASelectionAfterCharactersBeyondTheBmpIsReadAndReplacedInOneUndoStep)
{
    const QString before = QStringLiteral("😀𠀋 alpha beta");
    const QString answer = QStringLiteral("答😀");
    XTestInput user{XTestInput::Source::UserDevices};
    ASSERT_TRUE(user.isConnected());
    const int control = user.keycode(XK_Control_L);
    const int z = user.keycode(XK_z);
    // The GTK 3 entry keeps no undo history.
    for (const TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk4, TextTarget::Toolkit::Gtk}) {
        SCOPED_TRACE(toolkitName(toolkit));
        holdUserClipboard();
        // 😀, 𠀋 and the space are characters 0 to 2, so alpha is 3 to 8; in UTF-16 units it would
        // be 5 to 10.
        TextTarget target({.toolkit = toolkit, .text = before, .selection = std::pair(3, 8)});
        ASSERT_TRUE(target.isReady());
        EXPECT_EQ(m_manager->getSelectedText(), QStringLiteral("alpha"));
        EXPECT_EQ(m_manager->inputTextToFocusedField(answer).method, QLatin1String(TextInputMgr::ClipboardMethod));
        EXPECT_TRUE(target.waitForText(QStringLiteral("😀𠀋 答😀 beta"))) << target.field().text.toStdString();
        // The paste borrows the clipboard, and the user's items must be back on it afterwards.
        EXPECT_EQ(clipboardNow(), userClipboardItems());
        if (toolkit == TextTarget::Toolkit::Gtk)
            continue;
        // One undo must bring back alpha as well. Had the replacement been a deletion and an
        // insertion in separate steps, the first undo would only remove the answer.
        user.key(control, true);
        user.tap(z);
        user.key(control, false);
        EXPECT_TRUE(target.waitForText(before)) << target.field().text.toStdString();
    }
}

TEST_F(TextInputX11Test, APasteOverASelectionIsSeenArrivingOnTheBus)
{
    for (const TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk4, TextTarget::Toolkit::Gtk}) {
        SCOPED_TRACE(toolkitName(toolkit));
        holdUserClipboard();
        TextTarget target({.toolkit = toolkit, .text = QStringLiteral("前 选中 后"), .selection = std::pair(2, 4)});
        ASSERT_TRUE(target.isReady());
        // A new capture for each toolkit, so that the message of the previous round cannot satisfy
        // the wait below.
        LogCapture capture;
        EXPECT_EQ(m_manager->inputTextToFocusedField(QStringLiteral("新的")).method, QLatin1String(TextInputMgr::ClipboardMethod));
        EXPECT_TRUE(target.waitForText(QStringLiteral("前 新的 后"))) << target.field().text.toStdString();
        // Its text-changed event ends the paste, before the quiet after the last read would.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return capture.text().contains(QStringLiteral("焦点输入框已显示粘贴的文字")); }));
        EXPECT_EQ(clipboardNow(), userClipboardItems());
    }
}

TEST_F(TextInputX11Test, TheFocusedFieldIsTheOneTheFocusEventsNamedWithoutAWalk)
{
    // Neither bridge can name its focused element in one call.
    for (const TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk4}) {
        SCOPED_TRACE(toolkitName(toolkit));
        TextTarget target({.toolkit = toolkit, .text = QStringLiteral("前 选中 后"), .selection = std::pair(2, 4)});
        ASSERT_TRUE(target.isReady());
        // Focus events arrive on their own time. Reading before the tracker has this process could
        // fall back to the tree search that the test rules out.
        ASSERT_TRUE(waitUntilTracked(target.pid()));
        LogCapture capture;
        EXPECT_EQ(m_manager->getSelectedText(), QStringLiteral("选中"));
        const QStringList log = messages(capture.text());
        // The result 0 comes with an element although the bridge itself cannot answer, so the
        // element is the tracked one. The log test below shows the same call failing with -25208
        // where no event named the field.
        EXPECT_TRUE(inOrder(log, {QStringLiteral("获取焦点元素结果: 0, focusedElementRef: AccessibilityElement(")}))
            << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(inOrder(log, {QStringLiteral("尝试递归查找焦点输入框...")}));
    }
}

// In a read-only field the insertion must report UnknownMethod, leave the field as it was and keep
// the new text on the clipboard for the user to paste.
TEST_F(TextInputX11Test, AReadOnlyFieldKeepsItsTextAndTheTextWaitsOnTheClipboard)
{
    // GTK's text views read a paste into a read-only view and insert nothing: only what the bus
    // says of the field tells that nothing was typed.
    const std::pair<const char*, TextTarget::Options> cases[] = {
        {"Qt", qt(QStringLiteral("只读"))},
        {"GTK 3 entry", gtk(QStringLiteral("只读"))},
        {"GTK 3 text view", {.toolkit = TextTarget::Toolkit::Gtk, .text = QStringLiteral("只读"), .textView = true}},
        {"GTK 4 text view", {.toolkit = TextTarget::Toolkit::Gtk4, .text = QStringLiteral("只读")}},
    };
    // Each pair is copied, so that readOnly can be set on the options although the table is const.
    for (auto [name, options] : cases) {
        SCOPED_TRACE(name);
        holdUserClipboard();
        options.readOnly = true;
        TextTarget target(options);
        ASSERT_TRUE(target.isReady());
        const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kChinese);
        EXPECT_EQ(result.method, QLatin1String(TextInputMgr::UnknownMethod));
        EXPECT_TRUE(result.leftOnClipboard);
        // The field already holds the expected text, so waiting for it would succeed at once. The
        // pause gives a late paste time to show itself.
        TestEnvironment::spin(std::chrono::milliseconds(300));
        EXPECT_EQ(target.field().text, QStringLiteral("只读"));
        EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), kChinese);
    }
}

// Control characters are cleaned out of a text before it is inserted, while its line breaks and
// tabs survive.
TEST_F(TextInputX11Test, TextFromAServerArrivesAsTextInAField)
{
    holdUserClipboard();
    // The expected text has a line break in it, so the target is the GTK 4 one, a multi-line text
    // view.
    TextTarget target({.toolkit = TextTarget::Toolkit::Gtk4, .text = QStringLiteral("前")});
    ASSERT_TRUE(target.isReady());
    // The carriage return before the newline goes, the end-of-paste and colour sequences go whole
    // rather than leaving "[31m" behind, and the bell goes; the tab stays.
    const QString reply = QStringLiteral("行一\r\n行二\x1b[201~\x1b[31m红\x1b[0m\x07\tend");
    EXPECT_EQ(m_manager->inputTextToFocusedField(reply).method, QLatin1String(TextInputMgr::AccessibilityMethod));
    EXPECT_TRUE(target.waitForText(QStringLiteral("前行一\n行二红\tend"))) << target.field().text.toStdString();
}

TEST_F(TextInputX11Test, SelectedTextIsReadThroughTheBus)
{
    TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = QStringLiteral("前 选中的文字 后"), .selection = std::pair(2, 7)});
    ASSERT_TRUE(target.isReady());
    EXPECT_EQ(m_manager->getSelectedText(), QStringLiteral("选中的文字"));

    // The first target is still open with its selection. The answer must come from the field that
    // has the focus now, and be nullopt rather than an empty string.
    TextTarget nothingSelected(qt(QStringLiteral("没有选择")));
    ASSERT_TRUE(nothingSelected.isReady());
    EXPECT_EQ(m_manager->getSelectedText(), std::nullopt);
}

// For a field in this very process the text is set directly: a call over the bus would have to be
// answered by the same thread that is waiting for it.
TEST_F(TextInputX11Test, AFieldOfThisProcessTakesTheTextThroughQt)
{
    QLineEdit edit(QStringLiteral("开头结尾"));
    edit.setGeometry(420, 260, 320, 40);
    edit.show();
    edit.activateWindow();
    // Qt's focus and the workspace's frontmost application are separate views of the same window,
    // and both must have settled before the manager is asked.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const std::optional<RunningApplication> active = Workspace::shared().frontmostApplication();
        return edit.hasFocus() && active && active->processIdentifier == QCoreApplication::applicationPid();
    }));
    // QLineEdit takes a start and a length here, unlike the start and end of the targets: two
    // characters from position 2 are 结尾.
    edit.setSelection(2, 2);
    EXPECT_EQ(m_manager->getSelectedText(), QStringLiteral("结尾"));

    const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kEmoji);
    // Done before the call returned, without an event loop that could have answered the bus.
    EXPECT_EQ(edit.text(), QStringLiteral("开头") + kEmoji);
    // A selection is replaced here too, yet no paste is involved, so the method is
    // AccessibilityMethod and the clipboard is never taken.
    EXPECT_EQ(result.method, QLatin1String(TextInputMgr::AccessibilityMethod));
    EXPECT_EQ(m_pasteboard->activity().generation, 0u);
}

// The window is in front but has no field to write into, so the outcome is that of a read-only
// field: UnknownMethod, with the text kept on the clipboard.
TEST_F(TextInputX11Test, AWindowOfThisProcessWithoutAFieldLeavesTheTextOnTheClipboard)
{
    holdUserClipboard();
    QWidget window;
    window.setGeometry(420, 260, 320, 80);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const std::optional<RunningApplication> active = Workspace::shared().frontmostApplication();
        return active && active->processIdentifier == QCoreApplication::applicationPid();
    }));
    const TextInputMgr::InputResult result = m_manager->inputTextToFocusedField(kChinese);
    EXPECT_EQ(result.method, QLatin1String(TextInputMgr::UnknownMethod));
    EXPECT_TRUE(result.leftOnClipboard);
    EXPECT_EQ(X11Pasteboard().string(TestEnvironment::Patience), kChinese);
}

// One capture spans three runs: a GTK 3 field with a selection, a Qt field without the focus
// tracker, and a read-only Qt field. Each block closes its target before the next one opens. The
// log must name the steps in order and give lengths in place of contents.
TEST_F(TextInputX11Test, TheLogFollowsEveryStepAndHoldsNoTextOfTheUsers)
{
    const QString secretField = QStringLiteral("机密字段内容");
    const QString secretSelection = QStringLiteral("机密选择");
    const QString dictated = QStringLiteral("口述的机密");
    const QString secretTitle = QStringLiteral("回复：机密的邮件主题"); // a mail subject, a page's title
    LogCapture capture;
    {
        // The field holds 6 + 4 = 10 characters with the last 4 selected, and the title has 10 as
        // well. These are the lengths 10, 10 and 4 expected in the log below.
        TextTarget target({.toolkit = TextTarget::Toolkit::Gtk, .text = secretField + secretSelection,
                           .selection = std::pair(6, 10), .accessibleName = secretTitle});
        ASSERT_TRUE(target.isReady());
        EXPECT_EQ(m_manager->getSelectedText(), secretSelection);
        EXPECT_EQ(m_manager->inputTextToFocusedField(dictated).method, QLatin1String(TextInputMgr::ClipboardMethod));
    }
    // Taken before the other runs add to the log. Its size later marks where their messages begin.
    const QStringList gtkRun = messages(capture.text());
    {
        // Without the focus events, the tree is searched.
        TextInputMgr::Options untracked = managerOptions();
        untracked.focusTracker = nullptr;
        TextInputMgr manager(untracked);
        TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = secretField});
        ASSERT_TRUE(target.isReady());
        EXPECT_EQ(manager.inputTextToFocusedField(dictated).method, QLatin1String(TextInputMgr::AccessibilityMethod));
    }
    {
        // Read-only, with a selection: searched for, as the focus events name editable fields
        // alone; no paste goes, the text is left on the clipboard, the copy is read.
        TextTarget target({.toolkit = TextTarget::Toolkit::Qt, .text = secretField + secretSelection,
                           .selection = std::pair(6, 10), .readOnly = true});
        ASSERT_TRUE(target.isReady());
        EXPECT_EQ(m_manager->getSelectedTextBySimulatingCopy(), secretSelection);
        EXPECT_EQ(m_manager->inputTextToFocusedField(dictated).method, QLatin1String(TextInputMgr::UnknownMethod));
    }
    const QString log = capture.text();
    // Searches the raw log and not the filtered messages, so a text leaked at a level other than
    // INFO or in a line without the separator is caught too.
    for (const QString& secret : {secretField, secretSelection, dictated, secretTitle})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();

    const QStringList all = messages(log);
    // GTK finds its focused field in one call.
    EXPECT_TRUE(inOrder(gtkRun, {
        QStringLiteral("辅助功能权限状态: true"), QStringLiteral("当前前台应用: "), QStringLiteral("创建根元素 - 应用: "),
        QStringLiteral("获取焦点元素结果: 0, focusedElementRef: AccessibilityElement("),
        QStringLiteral("焦点元素角色: text"), QStringLiteral("焦点元素标题: 长度 10"), QStringLiteral("焦点元素当前值: 长度 10"),
        QStringLiteral("焦点元素支持的属性列表: AXRole, "), QStringLiteral("[GetSelectedText] 成功获取选中文本: 长度 4"),
        QStringLiteral("当前前台应用: "), QStringLiteral("辅助功能权限状态: true"), QStringLiteral("当前前台应用: "),
        QStringLiteral("创建根元素 - 应用: "), QStringLiteral("获取焦点元素结果: 0"),
        QStringLiteral("焦点输入框有选中的文字，用粘贴替换，一次即可撤销"), QStringLiteral("尝试使用剪贴板方式"),
        QStringLiteral("使用剪贴板方式成功输入文字"),
    })) << gtkRun.join(QLatin1Char('\n')).toStdString();
    // Qt's bridge has no such call: the tree is searched, where no focus event named the field.
    EXPECT_TRUE(inOrder(all.mid(gtkRun.size()), {
        QStringLiteral("获取焦点元素结果: -25208, focusedElementRef: nil"), QStringLiteral("无法获取焦点元素，错误码: -25208"),
        QStringLiteral("错误：请求的属性或操作未实现"), QStringLiteral("尝试递归查找焦点输入框..."),
        QStringLiteral("找到文本输入元素，角色: text"), QStringLiteral("元素处于焦点状态"), QStringLiteral("找到焦点输入框"),
        QStringLiteral("成功输入文字"), QStringLiteral("使用辅助功能API成功输入文字"),
        QStringLiteral("[GetSelectedText] 尝试模拟复制方式获取选中文本"),
        QStringLiteral("[GetSelectedText] X 选择（PRIMARY）不属于前台窗口"), QStringLiteral("找到焦点输入框"),
        QStringLiteral("[GetSelectedText] 模拟复制成功: 长度 4"), QStringLiteral("焦点输入框不可编辑"),
        QStringLiteral("焦点输入框不可编辑，不粘贴"), QStringLiteral("所有输入方法都失败了，文字留在剪贴板上"),
    })) << all.join(QLatin1Char('\n')).toStdString();
}

// Asks the tracker directly: it must give the first window's field while that has the focus, and
// nothing for that application once a second window takes over.
TEST_F(TextInputX11Test, AFieldTheFocusEventsNamedCountsOnlyWhileItKeepsTheFocus)
{
    TextTarget first({.toolkit = TextTarget::Toolkit::Gtk4, .text = QStringLiteral("第一个")});
    ASSERT_TRUE(first.isReady());
    ASSERT_TRUE(waitUntilTracked(first.pid()));
    const std::optional<AccessibilityElement> firstApplication = AccessibilityElement::application(first.pid());
    ASSERT_TRUE(firstApplication);
    const std::optional<AccessibilityElement> tracked = s_focusTracker->focusedElement(*firstApplication);
    ASSERT_TRUE(tracked);
    // The value shows that the tracked element is the text field itself and not some other element
    // of the window.
    EXPECT_EQ(tracked->value(QStringLiteral("AXValue")), QVariant(QStringLiteral("第一个")));

    TextTarget second(qt(QStringLiteral("第二个")));
    ASSERT_TRUE(second.isReady());
    // The first application is still running, so an empty answer can only come from the lost
    // focus. The change arrives as an event, hence the wait.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !s_focusTracker->focusedElement(*firstApplication); }))
        << "the first window's field lost the focus";
    EXPECT_TRUE(waitUntilTracked(second.pid()));
}
