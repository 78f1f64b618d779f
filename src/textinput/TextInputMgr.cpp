/*
 * Puts a text into whatever has the focus and reads back what is selected there, falling from one
 * way to the next. For input, the keyboard's state is checked, the text is cleaned and the
 * accessibility bus is tried; what the bus reported then decides between keys, a paste chord and
 * the clipboard alone. For reading, the bus, PRIMARY and a copy chord are separate steps split
 * over two public calls. Both directions share the lookup of the focused element, the clipboard
 * tools and the terminal kinds, and both handle this process's own windows apart, since asking
 * those over the bus would wait on itself.
 */
#include "TextInputMgr.h"

#include "base/Dispatch.h"
#include "platform/accessibility/AccessibilityFocusTracker.h"
#include "platform/accessibility/AccessibilityTextWatch.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/accessibility/FocusedInputItem.h"
#include "platform/input/KeyEventPoster.h"
#include "platform/x11/Pasteboard.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Events.h"
#include "textinput/FieldMethod.h"
#include "textinput/FocusedFieldLookup.h"
#include "textinput/TypedText.h"
#include "util/LogText.h"
#include "util/Logger.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

namespace {

using namespace std::chrono_literals;

// Set on each root element that getAppRootElement() hands out.
constexpr auto kMessagingTimeout = 5s;
// Bounds the read of PRIMARY, whose owner is another program and may be slow to answer.
constexpr auto kSelectionRead = 1s;
constexpr auto kKeyPause = 2ms;

// Means "unknown"; it stands in for an empty name or identifier in descriptions and logs.
const QString kUnknown = QStringLiteral("未知");

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? kUnknown : text;
}

// Our own windows' focused item is Qt's, on the main thread; a caller there runs it at once.
template <typename Result>
Result onMainThread(const std::function<Result()>& ask)
{
    // Asking directly on the main thread is required, not just quicker: a blocking queued call to
    // one's own thread would deadlock. Without an application object there is no event loop to
    // queue to, so the question is asked in place then too.
    if (Dispatch::isMainThread() || !QCoreApplication::instance())
        return ask();
    Result result{};
    // Capturing by reference holds because the call returns only after the lambda has run. The
    // main thread must not be waiting for this thread meanwhile, or neither would go on.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { result = ask(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

// Gives a value for Locked and Grabbed alone. Callers that dereference the result without a test
// do so only after finding one of those two states.
std::optional<QString> TextInputMgr::holdReason(GrabLockerCheck::Keyboard keyboard)
{
    switch (keyboard) {
    case GrabLockerCheck::Keyboard::Locked:
        return QStringLiteral("屏幕已锁定");
    case GrabLockerCheck::Keyboard::Grabbed:
        return QStringLiteral("键盘被其他程序占用（如打开的菜单或虚拟机窗口）");
    case GrabLockerCheck::Keyboard::Free:
    case GrabLockerCheck::Keyboard::Invalid:
        break;
    }
    return std::nullopt;
}

// The clipboard tool is built from pointers inside m_options, so m_options must stay declared
// before it in the class. The pasteboard and the poster are dereferenced here and must be set,
// whereas PRIMARY, the focus tracker and the text watch may be null.
TextInputMgr::TextInputMgr(Options options)
    : m_options(std::move(options))
    , m_clipboardTool(*m_options.pasteboard, *m_options.poster)
    , m_lookup(m_options.focusTracker)
{
    // Without PRIMARY this tool stays empty, and pasteIntoTerminal() then leaves a
    // SelectionTerminal's text on the clipboard.
    if (m_options.primarySelection)
        m_selectionTool.emplace(*m_options.primarySelection, *m_options.poster);
    // Focus that moves before the first dictation is known to it then.
    if (m_options.focusTracker && m_options.isProcessTrusted())
        m_options.focusTracker->start();
    if (m_options.textWatch && m_options.isProcessTrusted())
        m_options.textWatch->start();
}

// Defined here, where X11Connection is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TextInputMgr::~TextInputMgr() = default;

// Keeps one connection between calls and replaces it when it is missing or has failed. If the new
// one fails as well, the result is 0 and the next call tries again.
quint32 TextInputMgr::focusWindow()
{
    if (!m_focusX || !m_focusX->ok() || xcb_connection_has_error(m_focusX->get()))
        m_focusX = std::make_unique<X11Connection>();
    if (!m_focusX->ok())
        return 0;
    // Every client is sent the keymap's changes and nothing here waits for an event: what came
    // is dropped, or it would pile up for the program's life.
    X11Events::takeAll(m_focusX->get(), [](const xcb_generic_event_t&) {});
    return m_focusX->inputFocus();
}

TextInputMgr::ApplicationDescription TextInputMgr::describe(const std::optional<RunningApplication>& application)
{
    if (!application)
        return {};
    return {
        {QStringLiteral("appName"), orUnknown(application->localizedName)},
        {QStringLiteral("bundleId"), orUnknown(application->bundleIdentifier)},
        {QStringLiteral("processId"), QString::number(application->processIdentifier)},
    };
}

// An own process ID of 0 means none was given and matches nothing; without that test an
// application reported with process ID 0 would pass for ours.
bool TextInputMgr::isOwnApplication(const std::optional<RunningApplication>& application) const
{
    return application && m_options.ownProcessId != 0 && application->processIdentifier == m_options.ownProcessId;
}

// Asked anew at each call, so two calls may differ. Methods that decide several things by the
// answer take it once and keep it.
GrabLockerCheck::Keyboard TextInputMgr::keyboardHolder()
{
    return m_options.lockPolicy ? m_options.lockPolicy->keyboard() : GrabLockerCheck::Keyboard::Free;
}

bool TextInputMgr::isScreenLocked()
{
    return keyboardHolder() == GrabLockerCheck::Keyboard::Locked;
}

std::optional<QString> TextInputMgr::lockedReason()
{
    return holdReason(keyboardHolder());
}

// The class is tried first because it needs no bus request. An unlisted class stays Unknown when
// the process is not trusted, when no root element is found, or when the focused element has no
// role. Trust is read directly from the options, since checkAccessibilityPermissions() would queue
// the alert.
TerminalWindows::Kind TextInputMgr::windowKind(const std::optional<RunningApplication>& application)
{
    const QString windowClass = application ? application->windowClass : QString();
    const TerminalWindows::Kind byClass = TerminalWindows::kindOf(windowClass, std::nullopt);
    if (byClass != TerminalWindows::Kind::Unknown || !application || !m_options.isProcessTrusted())
        return byClass;
    const std::optional<AccessibilityElement> root = getAppRootElement(*application);
    return TerminalWindows::kindOf(windowClass, root ? m_lookup.focusedElement(*root).role : std::nullopt);
}

// Tries the bus first, then the one way FieldMethod picks from what the bus reported. The
// keyboard's state is read once at the start, so the lock test, the bus write and the choice of
// method all rest on the same answer. The method in the result is UnknownMethod unless some way is
// known to have delivered the text; the two flags then tell whether it waits on the clipboard or
// was refused as a password.
TextInputMgr::InputResult TextInputMgr::inputTextToFocusedField(const QString& received)
{
    const std::optional<RunningApplication> application = getFrontmostApp();
    const ApplicationDescription description = describe(application);
    const GrabLockerCheck::Keyboard keyboard = keyboardHolder();
    if (keyboard == GrabLockerCheck::Keyboard::Locked) {
        VLOG_INFO(*holdReason(keyboard) + QStringLiteral("，不输入文字"));
        return {description, QLatin1String(UnknownMethod)};
    }
    // Every text, from the server or not, is typed as text: no control character acts as a key.
    const QString text = TypedText::cleaned(received, TypedText::Target::Field);
    const bool keysBlocked = keyboard == GrabLockerCheck::Keyboard::Grabbed;
    // Leaving a selection to the paste makes sense only if a paste can follow. With the keyboard
    // grabbed, or without synthetic input, the bus therefore writes over the selection itself.
    // During a grab the lookup is also told that the focus was lost to it.
    const BusInsertion insertion =
        keysBlocked ? insertThroughBus(text, OverSelection::Write, FocusedFieldLookup::Focus::LostToGrab)
                    : insertThroughBus(text, m_options.hasSyntheticInput() ? OverSelection::LeaveToPaste : OverSelection::Write);
    if (insertion.inserted) {
        VLOG_INFO(QStringLiteral("使用辅助功能API成功输入文字"));
        return {description, QLatin1String(AccessibilityMethod)};
    }
    const FieldMethod::Method method = FieldMethod::choose({
        .kind = insertion.kind,
        .keysBlocked = keysBlocked,
        .ownApplication = isOwnApplication(application),
        .readOnly = insertion.readOnly,
        .password = insertion.password,
        .syntheticInput = m_options.hasSyntheticInput(),
    });
    switch (method) {
    case FieldMethod::Method::Keys:
        return typeByKeys(text, description);
    case FieldMethod::Method::Refuse:
        VLOG_INFO(QStringLiteral("密码框无法用按键输入，不经剪贴板，不输入文字"));
        // The last two values are leftOnClipboard and passwordRefused: the text is reported as
        // refused and is not put on the clipboard.
        return {description, QLatin1String(UnknownMethod), false, true};
    case FieldMethod::Method::TerminalPaste:
        // The text was already cleaned for a field and is cleaned again by the terminal's stricter
        // rule. The terminal version is also what ends up on the clipboard if the paste does not
        // arrive.
        return pasteIntoTerminal(TypedText::cleaned(text, TypedText::Target::Terminal), insertion.kind, description);
    case FieldMethod::Method::Paste:
        // An empty result means that neither the paste nor the bus stood in, and control goes on
        // to the clipboard fallback after the switch.
        if (std::optional<InputResult> pasted = paste(text, insertion, application, description))
            return *pasted;
        break;
    case FieldMethod::Method::LeaveOnClipboard:
        if (keysBlocked)
            VLOG_INFO(*holdReason(keyboard));
        else if (insertion.readOnly)
            VLOG_INFO(QStringLiteral("焦点输入框不可编辑，不粘贴"));
        break;
    case FieldMethod::Method::Invalid:
        break;
    }
    // No way typed it: the text waits on the clipboard for the user.
    const bool onClipboard = m_clipboardTool.pasteboard().setString(text);
    VLOG_INFO(onClipboard ? QStringLiteral("所有输入方法都失败了，文字留在剪贴板上")
                          : QStringLiteral("所有输入方法都失败了，也无法把文字放到剪贴板上"));
    return {description, QLatin1String(UnknownMethod), onClipboard};
}

// Turns the tool's outcome into a result. Read is success, Unread and KeysHeld leave the text
// waiting on the clipboard, and Taken reports neither. Any other outcome means no chord was sent,
// so writing through the bus cannot insert the text twice.
std::optional<TextInputMgr::InputResult> TextInputMgr::paste(const QString& text, const BusInsertion& insertion,
                                                             const std::optional<RunningApplication>& application,
                                                             const ApplicationDescription& description)
{
    VLOG_INFO(QStringLiteral("尝试使用剪贴板方式"));
    // This root serves only the text watch, which can tell that the text appeared in the
    // application; without it a null check is passed and the paste goes ahead all the same.
    const std::optional<AccessibilityElement> root = m_options.textWatch && application && m_options.isProcessTrusted()
                                                         ? AccessibilityElement::application(application->processIdentifier)
                                                         : std::nullopt;
    // The focused window and the check are worked out before the tool runs, so they describe the
    // state before the paste.
    const ClipboardTool::Paste paste = m_clipboardTool.inputText(
        text, ClipboardTool::Chords::Standard, focusWindow(), root ? m_options.textWatch->shownCheck(*root, text) : nullptr);
    if (paste == ClipboardTool::Paste::Read) {
        VLOG_INFO(QStringLiteral("使用剪贴板方式成功输入文字"));
        return InputResult{description, QLatin1String(ClipboardMethod)};
    }
    // The tool has already put the text on the clipboard, so it is reported as left there without
    // being set again.
    if (paste == ClipboardTool::Paste::Unread) {
        VLOG_INFO(QStringLiteral("前台应用没有读取粘贴的文字，文字留在剪贴板上"));
        return InputResult{description, QLatin1String(UnknownMethod), true};
    }
    if (paste == ClipboardTool::Paste::KeysHeld)
        return InputResult{description, QLatin1String(UnknownMethod), true}; // no chord over the user's keys
    // The keys went out, but what read the text is unknown; the tool tells the user.
    if (paste == ClipboardTool::Paste::Taken)
        return InputResult{description, QLatin1String(UnknownMethod)};
    // No paste went out: the bus replaces the selection after all, in two steps of its undo.
    if (insertion.selectedField && insertion.selectedField->setValue(QStringLiteral("AXSelectedText"), text)) {
        VLOG_INFO(QStringLiteral("使用辅助功能API成功输入文字"));
        return InputResult{description, QLatin1String(AccessibilityMethod)};
    }
    return std::nullopt;
}

// Reached for a password field, so a failure ends here: falling back to the clipboard would expose
// the password. The log gets the poster's error description, not the text.
TextInputMgr::InputResult TextInputMgr::typeByKeys(const QString& text, const ApplicationDescription& description)
{
    VLOG_INFO(QStringLiteral("焦点输入框是密码框，不经剪贴板，用按键输入"));
    const std::optional<Error> error = m_options.poster->typeText(text, kKeyPause);
    if (!error) {
        VLOG_INFO(QStringLiteral("使用按键成功输入文字"));
        return {description, QLatin1String(KeyboardMethod)};
    }
    VLOG_INFO(QStringLiteral("按键无法输入这些文字，不经剪贴板，不输入文字: ") + error->description);
    return {description, QLatin1String(UnknownMethod), false, true};
}

TextInputMgr::InputResult TextInputMgr::pasteIntoTerminal(const QString& text, TerminalWindows::Kind kind,
                                                          ApplicationDescription description)
{
    const bool chords = kind == TerminalWindows::Kind::ChordTerminal;
    // A ChordTerminal is served from the clipboard, any other kind from PRIMARY. With no PRIMARY
    // tool the pointer is null, the outcome stays Failed, and the text goes to the clipboard
    // below.
    ClipboardTool* tool = chords ? &m_clipboardTool : m_selectionTool ? &*m_selectionTool : nullptr;
    ClipboardTool::Paste paste = ClipboardTool::Paste::Failed;
    if (tool) {
        VLOG_INFO(chords ? QStringLiteral("前台窗口是终端，用 Ctrl+Shift+V 粘贴剪贴板")
                         : QStringLiteral("前台窗口是终端，用 Shift+Insert 粘贴 X 选择（PRIMARY）"));
        paste = tool->inputText(text, chords ? ClipboardTool::Chords::Terminal : ClipboardTool::Chords::ShiftInsert,
                                focusWindow());
    }
    if (paste == ClipboardTool::Paste::Read) {
        VLOG_INFO(QStringLiteral("使用剪贴板方式成功输入文字"));
        return {std::move(description), QLatin1String(ClipboardMethod)};
    }
    if (paste == ClipboardTool::Paste::Taken && chords) // the tool tells; a new selection takes PRIMARY
        return {std::move(description), QLatin1String(UnknownMethod)};
    // Nothing known typed it: the text waits on the clipboard for the user.
    const bool onClipboard = (chords && (paste == ClipboardTool::Paste::Unread || paste == ClipboardTool::Paste::KeysHeld))
                             || m_clipboardTool.pasteboard().setString(text);
    VLOG_INFO(onClipboard ? QStringLiteral("终端没有接收粘贴的文字，文字留在剪贴板上")
                          : QStringLiteral("终端没有接收粘贴的文字，也无法放到剪贴板上"));
    return {std::move(description), QLatin1String(UnknownMethod), onClipboard};
}

// Writes over a live selection, since no paste follows here that it could be left to.
bool TextInputMgr::inputByAccessibility(const QString& text)
{
    return insertThroughBus(text, OverSelection::Write).inserted;
}

// Runs from the cheapest check to the costliest and returns at the first that settles the matter.
// Each early return carries what was learned so far in kind, readOnly, password or selectedField,
// from which the caller picks the next way; inserted becomes true only after a write that reported
// success.
TextInputMgr::BusInsertion TextInputMgr::insertThroughBus(const QString& text, OverSelection overSelection,
                                                          FocusedFieldLookup::Focus focus)
{
    const std::optional<RunningApplication> frontmost = m_options.workspace->frontmostApplication();
    // This process cannot answer the bus while it waits for the answer: Qt takes the text itself.
    if (isOwnApplication(frontmost)) {
        if (onMainThread<bool>([&] { return FocusedInputItem::commit(text); })) {
            VLOG_INFO(QStringLiteral("成功输入文字"));
            return {.inserted = true, .kind = TerminalWindows::Kind::NotTerminal};
        }
        VLOG_INFO(QStringLiteral("未找到焦点输入框"));
        return {.kind = TerminalWindows::Kind::NotTerminal};
    }
    const QString windowClass = frontmost ? frontmost->windowClass : QString();
    // The kind by class is recorded before anything can fail. For an "xterm" window without
    // permission the caller still gets SelectionTerminal and can choose Shift+Insert.
    BusInsertion insertion{.kind = TerminalWindows::kindOf(windowClass, std::nullopt)};
    if (!checkAccessibilityPermissions()) {
        VLOG_INFO(QStringLiteral("辅助功能权限未启用"));
        return insertion;
    }
    const std::optional<RunningApplication> application = getFrontmostApp();
    if (!application) {
        VLOG_INFO(QStringLiteral("无法获取前台应用"));
        return insertion;
    }
    // A listed terminal leaves before the first bus request, sparing the wait for an answer that
    // would not be used.
    if (TerminalWindows::isTerminal(insertion.kind)) {
        VLOG_INFO(QStringLiteral("前台应用是终端，不使用辅助功能"));
        return insertion;
    }
    const std::optional<AccessibilityElement> root = getAppRootElement(*application);
    if (!root) {
        VLOG_INFO(QStringLiteral("无法获取应用根元素"));
        return insertion;
    }
    const FocusedFieldLookup::FocusedElement focused = m_lookup.focusedElement(*root, focus);
    // Any listed class has left by now, so the role decides: "terminal" returns just below,
    // another role makes the kind NotTerminal, and a missing one keeps it Unknown.
    insertion.kind = TerminalWindows::kindOf(windowClass, focused.role);
    if (TerminalWindows::isTerminal(insertion.kind)) {
        VLOG_INFO(QStringLiteral("焦点元素是终端，不使用辅助功能"));
        return insertion;
    }
    if (!focused.field) {
        VLOG_INFO(QStringLiteral("未找到焦点输入框"));
        return insertion;
    }
    // Its text reads back masked or not at all, so no write could be checked.
    if (focused.role == QLatin1String("password text")) {
        VLOG_INFO(QStringLiteral("焦点输入框是密码框，不使用辅助功能"));
        insertion.password = true;
        return insertion;
    }
    // Such a field reads a paste and inserts nothing.
    if (!focused.field->isEditable()) {
        VLOG_INFO(QStringLiteral("焦点输入框不可编辑"));
        insertion.readOnly = true;
        return insertion;
    }
    // A selection that cannot be read counts as empty, and the text is then written through the
    // bus. The field is handed back so that paste() can still write to it if no chord goes out.
    if (overSelection == OverSelection::LeaveToPaste
        && !FocusedFieldLookup::stringValue(*focused.field, "AXSelectedText").value_or(QString()).isEmpty()) {
        VLOG_INFO(QStringLiteral("焦点输入框有选中的文字，用粘贴替换，一次即可撤销"));
        insertion.selectedField = focused.field;
        return insertion;
    }
    if (focused.field->setValue(QStringLiteral("AXSelectedText"), text)) {
        VLOG_INFO(QStringLiteral("成功输入文字"));
        insertion.inserted = true;
        return insertion;
    }
    // The whole value is never replaced: a field that refused the write keeps what it held.
    VLOG_INFO(QStringLiteral("辅助功能API输入失败"));
    return insertion;
}

// More than a query: an untrusted answer queues the alert, a trusted one starts the focus tracker
// and the text watch. It runs on each attempt through the bus, so start() on both must bear being
// called repeatedly.
bool TextInputMgr::checkAccessibilityPermissions()
{
    const bool trusted = m_options.isProcessTrusted();
    VLOG_INFO(QStringLiteral("辅助功能权限状态: ") + (trusted ? QStringLiteral("true") : QStringLiteral("false")));
    if (!trusted)
        queuePermissionAlert();
    else if (m_options.focusTracker)
        m_options.focusTracker->start(); // the bus may have been switched on since
    if (trusted && m_options.textWatch)
        m_options.textWatch->start();
    return trusted;
}

void TextInputMgr::queuePermissionAlert()
{
    // Shown inside the call, the alert would take the focus the text is meant for, and its
    // modal loop would run the hot key's release inside the press handler.
    if (m_alertQueued.exchange(true))
        return;
    // The callbacks run later on the main thread, when the manager may be gone. They hold
    // m_lifetime weakly, since a strong reference would keep it from ever expiring, and test it
    // before touching any member.
    Dispatch::mainAsync([this, alive = std::weak_ptr(m_lifetime)] {
        if (alive.expired())
            return;
        m_options.showAlert({.message = AlertMessage, .informativeText = AlertInformativeText}, [this, alive] {
            if (alive.expired())
                return;
            // Cleared on dismissal, so the next attempt without permission can raise the alert
            // again.
            m_alertQueued = false;
            if (!m_options.workspace->openAccessibilitySettings())
                VLOG_INFO(QStringLiteral("未找到桌面的辅助功能设置"));
        });
    });
}

// Static and given its workspace, so it also serves callers without a manager; getFrontmostApp()
// is the same call on the manager's own workspace.
std::optional<RunningApplication> TextInputMgr::frontmostApplication(Workspace& workspace)
{
    std::optional<RunningApplication> application = workspace.frontmostApplication();
    if (!application) {
        VLOG_INFO(QStringLiteral("无法获取前台应用信息"));
        return std::nullopt;
    }
    // All values go into one arg() call, which fills the places in a single pass. Chained calls
    // would replace a "%2" occurring inside an application's name.
    VLOG_INFO(QStringLiteral("当前前台应用: %1, 进程ID: %2, Bundle ID: %3")
                  .arg(orUnknown(application->localizedName), QString::number(application->processIdentifier),
                       orUnknown(application->bundleIdentifier)));
    return application;
}

std::optional<AccessibilityElement> TextInputMgr::getAppRootElement(const RunningApplication& application)
{
    std::optional<AccessibilityElement> root = AccessibilityElement::application(application.processIdentifier);
    VLOG_INFO(QStringLiteral("创建根元素 - 应用: %1, 进程ID: %2")
                  .arg(orUnknown(application.localizedName), QString::number(application.processIdentifier)));
    // AXEnhancedUserInterface and AXManualAccessibility have no counterpart on the bus.
    if (root)
        root->setMessagingTimeout(kMessagingTimeout);
    return root;
}

// Hands on the field alone and drops the role, so a caller that must tell a password field or a
// terminal apart has to ask m_lookup itself.
std::optional<AccessibilityElement> TextInputMgr::getFocusedTextField(const AccessibilityElement& application)
{
    return m_lookup.focusedElement(application).field;
}

std::optional<AccessibilityElement> TextInputMgr::findFocusedTextFieldRecursively(const AccessibilityElement& element)
{
    return m_lookup.findFocusedTextFieldRecursively(element);
}

bool TextInputMgr::isTextInputElement(const AccessibilityElement& element)
{
    return FocusedFieldLookup::isTextInputElement(element);
}

bool TextInputMgr::isElementFocused(const AccessibilityElement& element)
{
    return FocusedFieldLookup::isElementFocused(element);
}

// Reads the selection without posting a key or touching a pasteboard. An empty selection and a
// failed read both come back as no value, so a returned text is never empty.
std::optional<QString> TextInputMgr::getSelectedText()
{
    // Our own windows are asked through Qt before the permission check, as in insertThroughBus(),
    // and a missing or empty answer ends the call without trying the bus.
    if (isOwnApplication(m_options.workspace->frontmostApplication())) {
        const QString selected =
            onMainThread<std::optional<QString>>([] { return FocusedInputItem::selectedText(); }).value_or(QString());
        if (selected.isEmpty()) {
            VLOG_INFO(QStringLiteral("[GetSelectedText] 未获取到选中文本"));
            return std::nullopt;
        }
        VLOG_INFO(QStringLiteral("[GetSelectedText] 成功获取选中文本: ") + LogText::length(selected));
        return selected;
    }
    if (!checkAccessibilityPermissions()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] Accessibility 权限未授予"));
        return std::nullopt;
    }
    const std::optional<RunningApplication> application = getFrontmostApp();
    if (!application) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 无法获取焦点应用"));
        return std::nullopt;
    }
    // Judged by the class alone, before any bus request; a terminal's selection is left to
    // getSelectedTextBySimulatingCopy().
    if (TerminalWindows::isTerminal(TerminalWindows::kindOf(application->windowClass, std::nullopt))) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 前台应用是终端，不使用辅助功能"));
        return std::nullopt;
    }
    const std::optional<AccessibilityElement> root = getAppRootElement(*application);
    if (!root) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 无法获取应用根元素"));
        return std::nullopt;
    }
    const std::optional<AccessibilityElement> field = getFocusedTextField(*root);
    if (!field) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 无法获取焦点输入框"));
        return std::nullopt;
    }
    const std::optional<QString> selected = FocusedFieldLookup::stringValue(*field, "AXSelectedText");
    if (!selected || selected->isEmpty()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 未获取到选中文本"));
        return std::nullopt;
    }
    VLOG_INFO(QStringLiteral("[GetSelectedText] 成功获取选中文本: ") + LogText::length(*selected));
    return selected;
}

// True is positive evidence that nothing is selected; false also covers not knowing, as with no
// trust, no root or no focused field. The caller discards PRIMARY only on true, so a silent bus
// does not cost the user a selection.
bool TextInputMgr::busReportsNoSelection(const RunningApplication& application)
{
    if (!m_options.isProcessTrusted())
        return false;
    const std::optional<AccessibilityElement> root = getAppRootElement(application);
    const std::optional<AccessibilityElement> field = root ? m_lookup.focusedElement(*root).field : std::nullopt;
    // A field that is not editable may show a selection of the page around it as its own.
    return field && field->isEditable() && field->selectionCount() == 0;
}

// Checks ownership first, then the bus, and reads the text last, because the read may wait up to
// kSelectionRead for the owner. Each failed step gives no value, and the caller may then go on to
// a copy chord.
std::optional<QString> TextInputMgr::focusedPrimarySelection(const std::optional<RunningApplication>& application)
{
    const std::optional<quint32> window = m_options.workspace->activeWindowId();
    // Another application's selection is not what the user selected here.
    if (!m_options.primarySelection || !window || !m_options.primarySelection->isHeldByClientOf(*window)) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] X 选择（PRIMARY）不属于前台窗口"));
        return std::nullopt;
    }
    if (application && busReportsNoSelection(*application)) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 焦点输入框没有选中的文字，X 选择（PRIMARY）已过时"));
        return std::nullopt;
    }
    // Holding PRIMARY does not mean it contains text, so an empty or missing answer is still
    // possible here.
    const std::optional<QString> selected = m_options.primarySelection->string(kSelectionRead);
    if (!selected || selected->isEmpty()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] X 选择（PRIMARY）中没有文本"));
        return std::nullopt;
    }
    VLOG_INFO(QStringLiteral("[GetSelectedText] 从 X 选择（PRIMARY）获取选中文本: ") + LogText::length(*selected));
    return selected;
}

// The order of the branches is the rule here. The lock stops everything; PRIMARY comes before the
// grab check because reading it posts no key; a chord is considered only with a free keyboard and
// synthetic input. With a menu open, for instance, a selection in PRIMARY is still returned, but
// without one the call ends with nothing.
std::optional<QString> TextInputMgr::getSelectedTextBySimulatingCopy()
{
    VLOG_INFO(QStringLiteral("[GetSelectedText] 尝试模拟复制方式获取选中文本"));
    const std::optional<RunningApplication> application = m_options.workspace->frontmostApplication();
    std::optional<QString> copied;
    const GrabLockerCheck::Keyboard keyboard = keyboardHolder();
    if (keyboard == GrabLockerCheck::Keyboard::Locked) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] ") + *holdReason(keyboard) + QStringLiteral("，不模拟复制"));
    } else if (isOwnApplication(application)) {
        // our own window would answer only after we return
    } else if (std::optional<QString> selected = focusedPrimarySelection(application)) {
        return selected;
    } else if (keyboard == GrabLockerCheck::Keyboard::Grabbed) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] ") + *holdReason(keyboard) + QStringLiteral("，不模拟复制"));
    } else if (!m_options.hasSyntheticInput()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] X 服务器不支持 XTEST，无法模拟复制"));
    } else {
        // The kind is worked out only now, as it may need the bus. Control+C goes out for
        // NotTerminal alone: an unlisted class whose focused element names no role is Unknown and
        // gets no keys.
        switch (windowKind(application)) {
        case TerminalWindows::Kind::NotTerminal:
            copied = m_clipboardTool.copySelection(ClipboardTool::Chords::Standard);
            break;
        case TerminalWindows::Kind::ChordTerminal:
            copied = m_clipboardTool.copySelection(ClipboardTool::Chords::Terminal);
            break;
        case TerminalWindows::Kind::SelectionTerminal:
            VLOG_INFO(QStringLiteral("[GetSelectedText] 终端的选中文本就在 X 选择中，不发送复制按键"));
            break;
        case TerminalWindows::Kind::Unknown:
        case TerminalWindows::Kind::Invalid:
            // It may be a terminal, where Control+C interrupts the running program.
            VLOG_INFO(QStringLiteral("[GetSelectedText] 无法确认前台窗口不是终端，不发送复制按键"));
            break;
        }
    }
    // Common exit for the branches that copied nothing and for a copy that brought no text, so
    // callers never receive an empty string.
    if (!copied || copied->isEmpty()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 模拟复制失败或无选中文本"));
        return std::nullopt;
    }
    VLOG_INFO(QStringLiteral("[GetSelectedText] 模拟复制成功: ") + LogText::length(*copied));
    return copied;
}
