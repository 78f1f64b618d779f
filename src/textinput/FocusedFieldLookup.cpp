/*
 * Resolves which element of an application has the focus and whether its text can be written. The
 * focus tracker is asked first, then the application itself, and only when neither gives an
 * element is the tree walked. An element that either of them names ends the lookup even when it is
 * no text field: its role is then returned alone. A walk's limits live in a budget made for that
 * walk, so one search leaves nothing behind for the next.
 */
#include "FocusedFieldLookup.h"

#include "platform/accessibility/AccessibilityFocusTracker.h"
#include "textinput/TerminalWindows.h"
#include "util/LogText.h"
#include "util/Logger.h"

#include <QDeadlineTimer>
#include <QSet>

namespace {

using namespace std::chrono_literals;

constexpr int kSearchNodes = 5000;
constexpr int kSearchDepth = 64;
constexpr auto kSearchTime = 300ms;

// An element without a role is not taken for a terminal; focusedElement() then judges it by its
// text attributes alone.
bool isTerminalRole(const std::optional<QString>& role)
{
    return role && TerminalWindows::isTerminal(TerminalWindows::kindOf(QString(), role));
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

// One budget is passed by reference through a whole walk, so all branches draw on the same count,
// and its clock starts on construction. Time is checked between elements, not during a bus call,
// so a slow answer can overrun it.
struct FocusedFieldLookup::SearchBudget {
    int nodesLeft = kSearchNodes;
    QDeadlineTimer deadline{kSearchTime};
    bool exhausted() const { return nodesLeft <= 0 || deadline.hasExpired(); }
};

// The type is tested first because toString() would also convert a number: an integer value gives
// nothing, not its digits.
std::optional<QString> FocusedFieldLookup::stringValue(const AccessibilityElement& element, const char* attribute)
{
    const std::optional<QVariant> value = element.value(QLatin1String(attribute));
    return value && value->typeId() == QMetaType::QString ? std::optional(value->toString()) : std::nullopt;
}

FocusedFieldLookup::FocusedFieldLookup(AccessibilityFocusTracker* focusTracker)
    : m_focusTracker(focusTracker)
{
}

AccessibilityLookup FocusedFieldLookup::lookUpFocused(const AccessibilityElement& application, Focus focus)
{
    if (m_focusTracker) {
        std::optional<AccessibilityElement> tracked = focus == Focus::LostToGrab
                                                          ? m_focusTracker->lastFocusedElement(application)
                                                          : m_focusTracker->focusedElement(application);
        if (tracked)
            return {.element = std::move(tracked)};
    }
    return application.focusedElement();
}

FocusedFieldLookup::FocusedElement FocusedFieldLookup::focusedElement(const AccessibilityElement& application, Focus focus)
{
    const AccessibilityLookup focused = lookUpFocused(application, focus);
    VLOG_INFO(QStringLiteral("获取焦点元素结果: %1, focusedElementRef: %2")
                  .arg(QString::number(focused.errorCode),
                       focused.element ? focused.element->debugDescription() : QStringLiteral("nil")));
    if (focused.element) {
        const AccessibilityElement& element = *focused.element;
        const std::optional<QString> role = stringValue(element, "AXRole");
        if (role)
            VLOG_INFO(QStringLiteral("焦点元素角色: ") + *role);
        if (const std::optional<QString> title = stringValue(element, "AXTitle"))
            VLOG_INFO(QStringLiteral("焦点元素标题: ") + LogText::length(*title)); // a page or mail title: by length
        // Kept as a variant because the test below asks only whether a value exists: a number
        // counts there too, though only a string's length is logged.
        const std::optional<QVariant> value = element.value(QStringLiteral("AXValue"));
        if (value && value->typeId() == QMetaType::QString)
            VLOG_INFO(QStringLiteral("焦点元素当前值: ") + LogText::length(value->toString()));
        VLOG_INFO(QStringLiteral("焦点元素支持的属性列表: ")
                  + element.attributeNames().value_or(QStringList()).join(QStringLiteral(", ")));
        // A terminal's text is its screen, not a field.
        if ((!value && !element.value(QStringLiteral("AXSelectedText"))) || isTerminalRole(role)) {
            VLOG_INFO(QStringLiteral("焦点元素不支持文本编辑"));
            // The role without a field tells the caller that something else has the focus; no walk
            // is needed, as the focus is already known.
            return {.role = role};
        }
        return {.field = element, .role = role};
    }
    VLOG_INFO(QStringLiteral("无法获取焦点元素，错误码: %1 axError: %2")
                  .arg(QString::number(focused.errorCode),
                       focused.errorDescription.isEmpty() ? QString::number(focused.errorCode) : focused.errorDescription));
    VLOG_INFO(errorMessage(focused.errorCode));
    VLOG_INFO(QStringLiteral("尝试递归查找焦点输入框..."));
    const std::optional<AccessibilityElement> found = searchFocused(application);
    if (!found)
        return {};
    const std::optional<QString> role = stringValue(*found, "AXRole");
    // The walk also stops at a focused terminal, so the role is tested again before the element is
    // offered as a field.
    return isTerminalRole(role) ? FocusedElement{.role = role} : FocusedElement{.field = found, .role = role};
}

std::optional<AccessibilityElement> FocusedFieldLookup::findFocusedTextFieldRecursively(const AccessibilityElement& element)
{
    const std::optional<AccessibilityElement> found = searchFocused(element);
    return found && !isTerminalRole(stringValue(*found, "AXRole")) ? found : std::nullopt;
}

std::optional<AccessibilityElement> FocusedFieldLookup::searchFocused(const AccessibilityElement& element)
{
    SearchBudget budget;
    std::optional<AccessibilityElement> found = search(element, 0, budget);
    // A match may use up the last node, so the limit is reported only when nothing was found.
    if (!found && budget.exhausted())
        VLOG_INFO(QStringLiteral("递归查找已达上限，停止查找"));
    return found;
}

// Tests an element before its children. The focus is asked for last, so only text inputs and
// terminals cost that request; a focused element that is neither is passed over and its children
// are still searched.
std::optional<AccessibilityElement> FocusedFieldLookup::search(const AccessibilityElement& element, int depth,
                                                         SearchBudget& budget)
{
    if (budget.exhausted())
        return std::nullopt;
    --budget.nodesLeft;
    // A focused terminal ends the search too: nothing else there has the focus.
    if ((isTextInputElement(element) || isTerminalRole(stringValue(element, "AXRole"))) && isElementFocused(element)) {
        VLOG_INFO(QStringLiteral("找到焦点输入框"));
        return element;
    }
    // The root has depth 0, so 64 levels are depths 0 to 63: at 63 the test reads 64 >= 64 and the
    // children are not even fetched.
    if (depth + 1 >= kSearchDepth)
        return std::nullopt;
    // A failed request for the children makes the element a leaf, and the walk goes on with its
    // siblings.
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

// The role decides first, and the text attributes only where it settles nothing. Terminals are
// ruled out before either, since having a value would otherwise let one pass as a field.
bool FocusedFieldLookup::isTextInputElement(const AccessibilityElement& element)
{
    // The bus's names for the text field, text area, search field, combo box and web area roles.
    static const QSet<QString> textRoles{QStringLiteral("entry"), QStringLiteral("text"), QStringLiteral("password text"),
                                         QStringLiteral("document web")};
    const std::optional<QString> role = stringValue(element, "AXRole");
    if (!role || isTerminalRole(role))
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

bool FocusedFieldLookup::isElementFocused(const AccessibilityElement& element)
{
    // An attribute that could not be read is an empty optional, which never equals the true
    // variant, so the element counts as unfocused.
    if (element.value(QStringLiteral("AXFocused")) == QVariant(true)) {
        VLOG_INFO(QStringLiteral("元素处于焦点状态"));
        return true;
    }
    return false;
}
