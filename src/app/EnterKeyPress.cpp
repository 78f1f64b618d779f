/*
 * Posts an Enter, Shift+Enter or Ctrl+Enter as synthetic key strokes and reports whether posting
 * succeeded. pressUnlessFocusMoved is the guarded way in: it waits for the user's modifiers,
 * compares the focus with the remembered one, asks for a lock reason, then hands over to
 * simulateEnterKey. From there the key type passes down through the retry loop to
 * simulateKeyPress, which picks the stroke list. Clock, focus, trust and posting are reached
 * through m_keys, so no method here talks to the display itself.
 */
#include "EnterKeyPress.h"

#include "platform/input/InputMonitor.h"
#include "platform/input/VirtualKeyTable.h"
#include "platform/x11/Workspace.h"
#include "util/DictationSettings.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

namespace {

using KeyStroke = KeyEventPoster::KeyStroke;
using std::chrono::milliseconds;

// 36 is the 0x24 that the failure log of simulateEnter names.
constexpr quint32 kReturn = 36;
constexpr milliseconds kAfterAttempt{200};
constexpr milliseconds kBeforeRetry{200};

const QString kShiftEnter = QStringLiteral("shift_enter");
const QString kCtrlEnter = QStringLiteral("ctrl_enter");

// An empty text counts as missing too, so a log line does not show a blank name.
QString orUnknown(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("未知");
}

// The press's own modifier may be held; any other would change the command.
quint32 allowedFlags(const QString& keyType)
{
    if (keyType == kShiftEnter)
        return InputMonitor::ShiftFlag;
    if (keyType == kCtrlEnter)
        return InputMonitor::ControlFlag;
    // The plain Enter has no modifier of its own, so with 0 even a held Shift makes the wait fail.
    return 0;
}

} // namespace

// The members of keys are used without a null check: workspace must be set, and calling an empty
// std::function throws std::bad_function_call.
EnterKeyPress::EnterKeyPress(Keys keys)
    : m_keys(std::move(keys))
{
}

QString EnterKeyPress::keyType()
{
    // The default replaces an absent setting, not an unknown one: such a text is returned as
    // stored and ends as the plain Enter in simulateKeyPress.
    return SettingsManager::defaults().string(DictationSettings::OverOverKeyTypeKey).value_or(DictationSettings::DefaultOverOverKeyType);
}

QString EnterKeyPress::describe(const Focus& focus)
{
    return QStringLiteral("%1 (%2)").arg(orUnknown(focus.name), orUnknown(focus.bundleIdentifier));
}

// Without a frontmost application both its fields stay unset, but the window is still read and can
// still tell two focuses apart.
EnterKeyPress::Focus EnterKeyPress::currentFocus() const
{
    Focus focus;
    if (const auto application = m_keys.workspace->frontmostApplication()) {
        focus.bundleIdentifier = application->bundleIdentifier;
        focus.name = application->localizedName;
    }
    focus.window = m_keys.workspace->activeWindowId();
    return focus;
}

bool EnterKeyPress::pressUnlessFocusMoved(const Focus& remembered)
{
    // Before the focus is compared: a user holding Alt may be switching windows.
    if (!m_keys.waitUntilKeysFree(allowedFlags(keyType()))) {
        VLOG_WARNING(QStringLiteral("🔑 修饰键一直按着，跳过模拟按键"));
        return false;
    }
    const Focus now = currentFocus();
    // The name is left out, as it serves the log alone. Two unset values compare equal, so a
    // window unknown both times counts as unmoved, while one known on just one side counts as
    // moved.
    const bool changed = now.bundleIdentifier != remembered.bundleIdentifier || now.window != remembered.window;
    VLOG_INFO(QStringLiteral("🔑 开始执行模拟按键 - 当前焦点: ") + describe(now));
    VLOG_INFO(QStringLiteral("🔑 焦点是否发生变化: ") + LogText::boolean(changed));
    if (changed) {
        VLOG_WARNING(QStringLiteral("🔑 焦点已变化，跳过模拟按键"));
        return false;
    }
    // Asked after the wait, so that a screen locked meanwhile still stops the press. A value means
    // refusal and is its text for the log.
    if (const std::optional<QString> reason = m_keys.lockedReason()) {
        VLOG_INFO(QStringLiteral("🔑 ") + *reason + QStringLiteral("，跳过模拟按键"));
        return false;
    }
    return simulateEnterKey();
}

// Makes none of the held-key, focus and lock checks; a caller that needs them goes through
// pressUnlessFocusMoved.
bool EnterKeyPress::simulateEnterKey()
{
    const QString type = keyType();
    VLOG_INFO(QStringLiteral("🔑 simulateEnterKey被调用 - 按键类型: ") + type);
    const bool trusted = m_keys.isTrusted();
    VLOG_INFO(QStringLiteral("🔑 辅助功能权限状态: ") + LogText::boolean(trusted));
    // Checked ahead of the retry loop, so missing trust fails at once instead of after the pauses
    // between attempts.
    if (!trusted) {
        VLOG_ERROR(QStringLiteral("🔑 模拟按键失败：缺少辅助功能权限"));
        return false;
    }
    const bool result = simulateKeyPressWithRetry(type, MaxAttempts);
    VLOG_INFO(QStringLiteral("🔑 simulateEnterKey最终结果: ") + LogText::boolean(result));
    return result;
}

// maxRetries counts all attempts, the first included: 3 means at most three posts, and 0 posts
// nothing and answers false.
bool EnterKeyPress::simulateKeyPressWithRetry(const QString& keyType, int maxRetries)
{
    VLOG_INFO(QStringLiteral("🔁 开始重试机制模拟按键 - 类型: %1, 最大重试次数: %2").arg(keyType, QString::number(maxRetries)));
    for (int attempt = 1; attempt <= maxRetries; ++attempt) {
        VLOG_INFO(QStringLiteral("🔁 第%1次尝试 - 当前焦点应用: %2").arg(QString::number(attempt), describe(currentFocus())));
        if (simulateKeyPress(keyType)) {
            VLOG_INFO(QStringLiteral("✅ 模拟按键成功，尝试次数: %1").arg(attempt));
            return true;
        }
        // No pause follows the last attempt. Three failed posts take 3 × 200 ms after the attempts
        // plus 2 × 200 ms between them, 1000 ms in all.
        if (attempt < maxRetries) {
            VLOG_WARNING(QStringLiteral("❌ 第%1次模拟按键失败，将在 0.2 秒后重试").arg(attempt));
            m_keys.sleep(kBeforeRetry);
        }
    }
    VLOG_ERROR(QStringLiteral("❌ 模拟按键最终失败，已尝试 %1 次").arg(maxRetries));
    return false;
}

bool EnterKeyPress::simulateKeyPress(const QString& keyType)
{
    VLOG_INFO(QStringLiteral("⌨️ simulateKeyPress开始 - 按键类型: ") + keyType);
    // Asked again for each attempt, since the trust can change between them and this method can be
    // called directly.
    if (!m_keys.isTrusted()) {
        VLOG_ERROR(QStringLiteral("⌨️ 模拟按键失败：缺少辅助功能权限"));
        return false;
    }
    if (!m_keys.canCreateEvents()) {
        VLOG_ERROR(QStringLiteral("⌨️ 模拟按键失败：无法创建事件源"));
        return false;
    }
    VLOG_INFO(QStringLiteral("⌨️ 事件源创建成功，开始执行按键模拟"));
    bool result = false;
    if (keyType == kShiftEnter) {
        VLOG_INFO(QStringLiteral("⌨️ 执行Shift+Enter组合键"));
        result = simulateShiftEnter();
    } else if (keyType == kCtrlEnter) {
        VLOG_INFO(QStringLiteral("⌨️ 执行Ctrl+Enter组合键"));
        result = simulateCtrlEnter();
    } else {
        VLOG_INFO(QStringLiteral("⌨️ 执行普通Enter键"));
        result = simulateEnter();
    }
    VLOG_INFO(QStringLiteral("⌨️ 按键模拟执行完成，结果: %1，等待0.2秒确保事件被处理").arg(LogText::boolean(result)));
    // Blocks after a failed post as well as a good one; the early returns above skip it.
    m_keys.sleep(kAfterAttempt);
    return result;
}

bool EnterKeyPress::simulateEnter()
{
    VLOG_INFO(QStringLiteral("⏎ 开始模拟普通Enter键"));
    // Every key is looked up before the first one goes out, so a missing one posts nothing.
    const QList<KeyStroke> strokes{KeyStroke::virtualKey(kReturn, true, milliseconds(100)),
                                   KeyStroke::virtualKey(kReturn, false)};
    // post answers an error, so a value here means failure.
    if (m_keys.post(strokes)) {
        VLOG_ERROR(QStringLiteral("⏎ 模拟回车键失败：无法创建键盘事件 (virtualKey: 0x24)"));
        return false;
    }
    VLOG_INFO(QStringLiteral("⏎ 键盘事件创建成功，开始发送按键事件"));
    VLOG_INFO(QStringLiteral("⏎ 发送KeyDown事件使用tap: .cgAnnotatedSessionEventTap"));
    VLOG_INFO(QStringLiteral("⏎ 发送KeyUp事件使用tap: .cgAnnotatedSessionEventTap"));
    VLOG_INFO(QStringLiteral("⏎ 模拟回车键按下完成"));
    return true;
}

bool EnterKeyPress::simulateShiftEnter()
{
    return postCombination(VirtualKeyTable::Shift, QStringLiteral("模拟Shift+回车键失败：无法创建键盘事件"),
                           QStringLiteral("模拟Shift+回车键按下完成"));
}

bool EnterKeyPress::simulateCtrlEnter()
{
    return postCombination(VirtualKeyTable::Control, QStringLiteral("模拟Ctrl+回车键失败：无法创建键盘事件"),
                           QStringLiteral("模拟Ctrl+回车键按下完成"));
}

bool EnterKeyPress::postCombination(quint32 modifier, const QString& failure, const QString& done)
{
    // The modifier goes down first and up last, so both Return strokes fall inside it; released
    // earlier, the application would see a plain Enter. modifier is a key from VirtualKeyTable,
    // not one of the InputMonitor flags that allowedFlags returns.
    const QList<KeyStroke> strokes{
        KeyStroke::virtualKey(modifier, true, milliseconds(20)),
        KeyStroke::virtualKey(kReturn, true, milliseconds(50)),
        KeyStroke::virtualKey(kReturn, false, milliseconds(20)),
        KeyStroke::virtualKey(modifier, false),
    };
    if (m_keys.post(strokes)) {
        VLOG_ERROR(failure);
        return false;
    }
    VLOG_INFO(done);
    return true;
}
