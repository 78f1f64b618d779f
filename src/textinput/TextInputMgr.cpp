#include "TextInputMgr.h"

#include "platform/AccessibilityTrust.h"
#include "platform/Dispatch.h"
#include "platform/FocusedInputItem.h"
#include "platform/KeyEventPoster.h"
#include "platform/Pasteboard.h"
#include "platform/ScreenLock.h"
#include "textinput/TerminalWindows.h"
#include "util/LogText.h"
#include "util/Logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSet>

namespace {

using namespace std::chrono_literals;

constexpr auto kMessagingTimeout = 5s;
constexpr int kSearchNodes = 5000;
constexpr int kSearchDepth = 64;
constexpr auto kSearchTime = 2s;

const QString kUnknown = QStringLiteral("未知");

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? kUnknown : text;
}

std::optional<QString> stringValue(const AccessibilityElement& element, const char* attribute)
{
    const std::optional<QVariant> value = element.value(QLatin1String(attribute));
    return value && value->typeId() == QMetaType::QString ? std::optional(value->toString()) : std::nullopt;
}

bool isTerminal(const AccessibilityElement& element)
{
    return stringValue(element, "AXRole") == QLatin1String("terminal");
}

QString errorMessage(int code)
{
    switch (code) {
    case AccessibilityElement::ErrorNotImplemented:
        return QStringLiteral("错误：请求的属性或操作未实现");
    case AccessibilityElement::ErrorInvalidElement:
        return QStringLiteral("错误：无效的UI元素");
    case AccessibilityElement::ErrorCannotComplete:
        return QStringLiteral("错误：操作无法完成，可能是因为目标应用程序没有响应");
    default:
        return QStringLiteral("未知错误");
    }
}

} // namespace

struct TextInputMgr::SearchBudget {
    int nodesLeft = kSearchNodes;
    QDeadlineTimer deadline{kSearchTime};
    bool exhausted() const { return nodesLeft <= 0 || deadline.hasExpired(); }
};

TextInputMgr& TextInputMgr::shared()
{
    static TextInputMgr* instance = new TextInputMgr({
        .workspace = &Workspace::shared(),
        .pasteboard = &Pasteboard::general(),
        .poster = &KeyEventPoster::shared(),
        .screenLock = &ScreenLock::shared(),
        .isProcessTrusted = &AccessibilityTrust::isProcessTrusted,
        .hasSyntheticInput = &AccessibilityTrust::hasSyntheticInput,
        .showAlert = &Alert::show,
        .ownProcessId = QCoreApplication::applicationPid(),
    }); // kept for the process's life
    return *instance;
}

TextInputMgr::TextInputMgr(Options options)
    : m_options(std::move(options))
    , m_clipboardTool(*m_options.pasteboard, *m_options.poster)
{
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

bool TextInputMgr::isOwnApplication(const std::optional<RunningApplication>& application) const
{
    return application && m_options.ownProcessId != 0 && application->processIdentifier == m_options.ownProcessId;
}

bool TextInputMgr::isScreenLocked() const
{
    return m_options.screenLock && m_options.screenLock->isLocked();
}

ClipboardTool::Chords TextInputMgr::chordsFor(const std::optional<RunningApplication>& application)
{
    return application && TerminalWindows::isTerminalClass(application->windowClass) ? ClipboardTool::Chords::Terminal
                                                                                     : ClipboardTool::Chords::Standard;
}

TextInputMgr::InputResult TextInputMgr::inputTextToFocusedField(const QString& text)
{
    const std::optional<RunningApplication> application = getFrontmostApp();
    const ApplicationDescription description = describe(application);
    if (isScreenLocked()) {
        VLOG_INFO(QStringLiteral("屏幕已锁定，不输入文字"));
        return {description, QLatin1String(UnknownMethod)};
    }
    if (inputByAccessibility(text)) {
        VLOG_INFO(QStringLiteral("使用辅助功能API成功输入文字"));
        return {description, QLatin1String(AccessibilityMethod)};
    }
    // Our own window would read a paste only after we return, by when the clipboard is the user's again.
    if (!isOwnApplication(application)) {
        VLOG_INFO(QStringLiteral("尝试使用剪贴板方式"));
        if (m_clipboardTool.inputText(text, chordsFor(application))) {
            VLOG_INFO(QStringLiteral("使用剪贴板方式成功输入文字"));
            return {description, QLatin1String(ClipboardMethod)};
        }
    }
    VLOG_INFO(QStringLiteral("所有输入方法都失败了"));
    return {description, QLatin1String(UnknownMethod)};
}

bool TextInputMgr::inputByAccessibility(const QString& text)
{
    // This process cannot answer the bus while it waits for the answer: Qt takes the text itself.
    if (isOwnApplication(m_options.workspace->frontmostApplication())) {
        if (FocusedInputItem::commit(text)) {
            VLOG_INFO(QStringLiteral("成功输入文字"));
            return true;
        }
        VLOG_INFO(QStringLiteral("未找到焦点输入框"));
        return false;
    }
    if (!checkAccessibilityPermissions()) {
        VLOG_INFO(QStringLiteral("辅助功能权限未启用"));
        return false;
    }
    const std::optional<RunningApplication> application = getFrontmostApp();
    if (!application) {
        VLOG_INFO(QStringLiteral("无法获取前台应用"));
        return false;
    }
    if (chordsFor(application) == ClipboardTool::Chords::Terminal) {
        VLOG_INFO(QStringLiteral("前台应用是终端，不使用辅助功能"));
        return false;
    }
    const std::optional<AccessibilityElement> root = getAppRootElement(*application);
    if (!root) {
        VLOG_INFO(QStringLiteral("无法获取应用根元素"));
        return false;
    }
    const std::optional<AccessibilityElement> field = getFocusedTextField(*root);
    if (!field) {
        VLOG_INFO(QStringLiteral("未找到焦点输入框"));
        return false;
    }
    if (field->setValue(QStringLiteral("AXSelectedText"), text)) {
        VLOG_INFO(QStringLiteral("成功输入文字"));
        return true;
    }
    // The whole value is never replaced: a field that refused the write keeps what it held.
    VLOG_INFO(QStringLiteral("辅助功能API输入失败"));
    return false;
}

bool TextInputMgr::checkAccessibilityPermissions()
{
    const bool trusted = m_options.isProcessTrusted();
    VLOG_INFO(QStringLiteral("辅助功能权限状态: ") + (trusted ? QStringLiteral("true") : QStringLiteral("false")));
    if (!trusted)
        queuePermissionAlert();
    return trusted;
}

void TextInputMgr::queuePermissionAlert()
{
    // Shown inside the call, the alert would take the focus the text is meant for, and its
    // modal loop would run the hot key's release inside the press handler.
    if (m_alertQueued)
        return;
    m_alertQueued = true;
    Dispatch::mainAsync([this, alive = std::weak_ptr(m_lifetime)] {
        if (alive.expired())
            return;
        m_options.showAlert({.message = AlertMessage, .informativeText = AlertInformativeText}, [this, alive] {
            if (alive.expired())
                return;
            m_alertQueued = false;
            if (!m_options.workspace->openAccessibilitySettings())
                VLOG_INFO(QStringLiteral("未找到桌面的辅助功能设置"));
        });
    });
}

std::optional<RunningApplication> TextInputMgr::getFrontmostApp()
{
    std::optional<RunningApplication> application = m_options.workspace->frontmostApplication();
    if (!application) {
        VLOG_INFO(QStringLiteral("无法获取前台应用信息"));
        return std::nullopt;
    }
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

std::optional<AccessibilityElement> TextInputMgr::getFocusedTextField(const AccessibilityElement& application)
{
    const AccessibilityLookup focused = application.focusedElement();
    VLOG_INFO(QStringLiteral("获取焦点元素结果: %1, focusedElementRef: %2")
                  .arg(QString::number(focused.errorCode),
                       focused.element ? focused.element->debugDescription() : QStringLiteral("nil")));
    if (focused.element) {
        const AccessibilityElement& element = *focused.element;
        if (const std::optional<QString> role = stringValue(element, "AXRole"))
            VLOG_INFO(QStringLiteral("焦点元素角色: ") + *role);
        if (const std::optional<QString> title = stringValue(element, "AXTitle"))
            VLOG_INFO(QStringLiteral("焦点元素标题: ") + *title);
        const std::optional<QVariant> value = element.value(QStringLiteral("AXValue"));
        if (value && value->typeId() == QMetaType::QString)
            VLOG_INFO(QStringLiteral("焦点元素当前值: ") + LogText::length(value->toString()));
        VLOG_INFO(QStringLiteral("焦点元素支持的属性列表: ")
                  + element.attributeNames().value_or(QStringList()).join(QStringLiteral(", ")));
        // A terminal's text is its screen, not a field.
        if ((!value && !element.value(QStringLiteral("AXSelectedText"))) || isTerminal(element)) {
            VLOG_INFO(QStringLiteral("焦点元素不支持文本编辑"));
            return std::nullopt;
        }
        return element;
    }
    VLOG_INFO(QStringLiteral("无法获取焦点元素，错误码: %1 axError: %2")
                  .arg(QString::number(focused.errorCode),
                       focused.errorDescription.isEmpty() ? QString::number(focused.errorCode) : focused.errorDescription));
    VLOG_INFO(errorMessage(focused.errorCode));
    VLOG_INFO(QStringLiteral("尝试递归查找焦点输入框..."));
    return findFocusedTextFieldRecursively(application);
}

std::optional<AccessibilityElement> TextInputMgr::findFocusedTextFieldRecursively(const AccessibilityElement& element)
{
    SearchBudget budget;
    std::optional<AccessibilityElement> found = search(element, 0, budget);
    if (!found && budget.exhausted())
        VLOG_INFO(QStringLiteral("递归查找已达上限，停止查找"));
    return found;
}

std::optional<AccessibilityElement> TextInputMgr::search(const AccessibilityElement& element, int depth,
                                                         SearchBudget& budget)
{
    if (budget.exhausted())
        return std::nullopt;
    --budget.nodesLeft;
    if (isTextInputElement(element) && isElementFocused(element)) {
        VLOG_INFO(QStringLiteral("找到焦点输入框"));
        return element;
    }
    if (depth + 1 >= kSearchDepth)
        return std::nullopt;
    const QList<AccessibilityElement> children =
        element.elements(QStringLiteral("AXChildren")).value_or(QList<AccessibilityElement>());
    for (const AccessibilityElement& child : children) {
        if (std::optional<AccessibilityElement> found = search(child, depth + 1, budget))
            return found;
        if (budget.exhausted())
            break;
    }
    return std::nullopt;
}

bool TextInputMgr::isTextInputElement(const AccessibilityElement& element)
{
    // The bus's names for the text field, text area, search field, combo box and web area roles.
    static const QSet<QString> textRoles{QStringLiteral("entry"), QStringLiteral("text"), QStringLiteral("password text"),
                                         QStringLiteral("document web")};
    const std::optional<QString> role = stringValue(element, "AXRole");
    if (!role || *role == QLatin1String("terminal"))
        return false;
    if (textRoles.contains(*role) || (*role == QLatin1String("combo box") && element.isEditable())) {
        VLOG_INFO(QStringLiteral("找到文本输入元素，角色: ") + *role);
        return true;
    }
    if (element.value(QStringLiteral("AXValue")) || element.value(QStringLiteral("AXSelectedText"))) {
        VLOG_INFO(QStringLiteral("找到支持文本编辑的元素"));
        return true;
    }
    return false;
}

bool TextInputMgr::isElementFocused(const AccessibilityElement& element)
{
    if (element.value(QStringLiteral("AXFocused")) == QVariant(true)) {
        VLOG_INFO(QStringLiteral("元素处于焦点状态"));
        return true;
    }
    return false;
}

std::optional<QString> TextInputMgr::getSelectedText()
{
    if (isOwnApplication(m_options.workspace->frontmostApplication())) {
        const QString selected = FocusedInputItem::selectedText().value_or(QString());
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
    if (chordsFor(application) == ClipboardTool::Chords::Terminal) {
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
    const std::optional<QString> selected = stringValue(*field, "AXSelectedText");
    if (!selected || selected->isEmpty()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 未获取到选中文本"));
        return std::nullopt;
    }
    VLOG_INFO(QStringLiteral("[GetSelectedText] 成功获取选中文本: ") + LogText::length(*selected));
    return selected;
}

std::optional<QString> TextInputMgr::getSelectedTextBySimulatingCopy()
{
    VLOG_INFO(QStringLiteral("[GetSelectedText] 尝试模拟复制方式获取选中文本"));
    const std::optional<RunningApplication> application = m_options.workspace->frontmostApplication();
    std::optional<QString> copied;
    if (isScreenLocked()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 屏幕已锁定，不模拟复制"));
    } else if (!m_options.hasSyntheticInput()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] X 服务器不支持 XTEST，无法模拟复制"));
    } else if (!isOwnApplication(application)) { // our own window would copy only after we return
        copied = m_clipboardTool.copySelection(chordsFor(application));
    }
    if (!copied || copied->isEmpty()) {
        VLOG_INFO(QStringLiteral("[GetSelectedText] 模拟复制失败或无选中文本"));
        return std::nullopt;
    }
    VLOG_INFO(QStringLiteral("[GetSelectedText] 模拟复制成功: ") + LogText::length(*copied));
    return copied;
}
