#include "AutomaticEnter.h"

#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/input/VirtualKeyTable.h"
#include "platform/x11/Workspace.h"
#include "textinput/TextInputMgr.h"
#include "util/DictationSettings.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <thread>

namespace {

using KeyStroke = KeyEventPoster::KeyStroke;
using std::chrono::milliseconds;

constexpr quint32 kReturn = 36;
constexpr milliseconds kAfterAttempt{200};
constexpr milliseconds kBeforeRetry{200};


QString keyType()
{
    return SettingsManager::defaults().string(DictationSettings::OverOverKeyTypeKey).value_or(DictationSettings::DefaultOverOverKeyType);
}

QString orUnknown(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("未知");
}

} // namespace

AutomaticEnter::Keys AutomaticEnter::Keys::standard()
{
    return {
        .isTrusted = &AccessibilityTrust::isProcessTrusted,
        .canCreateEvents = &AccessibilityTrust::hasSyntheticInput,
        .post = [](const QList<KeyStroke>& strokes) { return KeyEventPoster::shared().post(strokes); },
        .sleep = [](milliseconds pause) { std::this_thread::sleep_for(pause); },
        .lockedReason = [] { return TextInputMgr::holdReason(ScreenLockPolicy::shared().keyboard()); },
    };
}

AutomaticEnter::AutomaticEnter(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

AutomaticEnter::~AutomaticEnter() = default;

bool AutomaticEnter::isEnabled()
{
    return SettingsManager::defaults().string(DictationSettings::OverOverEnableKey) == QStringLiteral("true");
}

AutomaticEnter::Focus AutomaticEnter::currentFocus() const
{
    Focus focus;
    if (const auto application = m_dependencies.workspace->frontmostApplication()) {
        focus.bundleIdentifier = application->bundleIdentifier;
        focus.name = application->localizedName;
    }
    focus.window = m_dependencies.workspace->activeWindowId();
    return focus;
}

void AutomaticEnter::handleOverOverIfNeeded(const RecognizeAudioFileResponse& response)
{
    const bool enabled = isEnabled();
    if (!enabled || response.over_over != true) {
        const QString flag = response.over_over ? LogText::boolean(*response.over_over) : QStringLiteral("nil");
        VLOG_INFO(QStringLiteral("🚫 over_over未触发 - 功能启用: %1, over_over值: %2").arg(LogText::boolean(enabled), flag));
        return;
    }
    const QString type = keyType();
    const Focus remembered = currentFocus();
    VLOG_INFO(QStringLiteral("🎯 over_over触发条件满足 - 功能启用: true, over_over值: true, 按键类型: ") + type);
    VLOG_INFO(QStringLiteral("🎯 当前焦点应用: %1 (%2)").arg(orUnknown(remembered.name), orUnknown(remembered.bundleIdentifier)));
    VLOG_INFO(QStringLiteral("🎯 将在 0.8 秒后模拟按下%1键").arg(type));
    m_dependencies.scheduleOnMain(Delay, [this, alive = std::weak_ptr(m_alive), remembered] {
        if (alive.lock())
            delayedPress(remembered);
    });
}

void AutomaticEnter::delayedPress(const Focus& remembered)
{
    const Focus now = currentFocus();
    // Another application, or another window of the same one, would receive the key.
    const bool changed = now.bundleIdentifier != remembered.bundleIdentifier || now.window != remembered.window;
    VLOG_INFO(QStringLiteral("🔑 开始执行模拟按键 - 当前焦点: %1 (%2)").arg(orUnknown(now.name), orUnknown(now.bundleIdentifier)));
    VLOG_INFO(QStringLiteral("🔑 焦点是否发生变化: ") + LogText::boolean(changed));
    if (changed) {
        VLOG_WARNING(QStringLiteral("🔑 焦点已变化，跳过模拟按键"));
        return;
    }
    if (const std::optional<QString> reason = m_dependencies.keys.lockedReason()) {
        VLOG_INFO(QStringLiteral("🔑 ") + *reason + QStringLiteral("，跳过模拟按键"));
        return;
    }
    const bool pressed = simulateEnterKey();
    VLOG_INFO(QStringLiteral("🔑 模拟按键执行结果: ") + (pressed ? QStringLiteral("成功") : QStringLiteral("失败")));
}

bool AutomaticEnter::simulateEnterKey()
{
    const QString type = keyType();
    VLOG_INFO(QStringLiteral("🔑 simulateEnterKey被调用 - 按键类型: ") + type);
    const bool trusted = m_dependencies.keys.isTrusted();
    VLOG_INFO(QStringLiteral("🔑 辅助功能权限状态: ") + LogText::boolean(trusted));
    if (!trusted) {
        VLOG_ERROR(QStringLiteral("🔑 模拟按键失败：缺少辅助功能权限"));
        return false;
    }
    const bool result = simulateKeyPressWithRetry(type, MaxAttempts);
    VLOG_INFO(QStringLiteral("🔑 simulateEnterKey最终结果: ") + LogText::boolean(result));
    return result;
}

bool AutomaticEnter::simulateKeyPressWithRetry(const QString& keyType, int maxRetries)
{
    VLOG_INFO(QStringLiteral("🔁 开始重试机制模拟按键 - 类型: %1, 最大重试次数: %2").arg(keyType, QString::number(maxRetries)));
    for (int attempt = 1; attempt <= maxRetries; ++attempt) {
        const Focus focus = currentFocus();
        VLOG_INFO(QStringLiteral("🔁 第%1次尝试 - 当前焦点应用: %2 (%3)")
                      .arg(QString::number(attempt), orUnknown(focus.name), orUnknown(focus.bundleIdentifier)));
        if (simulateKeyPress(keyType)) {
            VLOG_INFO(QStringLiteral("✅ 模拟按键成功，尝试次数: %1").arg(attempt));
            return true;
        }
        if (attempt < maxRetries) {
            VLOG_WARNING(QStringLiteral("❌ 第%1次模拟按键失败，将在 0.2 秒后重试").arg(attempt));
            m_dependencies.keys.sleep(kBeforeRetry);
        }
    }
    VLOG_ERROR(QStringLiteral("❌ 模拟按键最终失败，已尝试 %1 次").arg(maxRetries));
    return false;
}

bool AutomaticEnter::simulateKeyPress(const QString& keyType)
{
    VLOG_INFO(QStringLiteral("⌨️ simulateKeyPress开始 - 按键类型: ") + keyType);
    if (!m_dependencies.keys.isTrusted()) {
        VLOG_ERROR(QStringLiteral("⌨️ 模拟按键失败：缺少辅助功能权限"));
        return false;
    }
    if (!m_dependencies.keys.canCreateEvents()) {
        VLOG_ERROR(QStringLiteral("⌨️ 模拟按键失败：无法创建事件源"));
        return false;
    }
    VLOG_INFO(QStringLiteral("⌨️ 事件源创建成功，开始执行按键模拟"));
    bool result = false;
    if (keyType == QStringLiteral("shift_enter")) {
        VLOG_INFO(QStringLiteral("⌨️ 执行Shift+Enter组合键"));
        result = simulateShiftEnter();
    } else if (keyType == QStringLiteral("ctrl_enter")) {
        VLOG_INFO(QStringLiteral("⌨️ 执行Ctrl+Enter组合键"));
        result = simulateCtrlEnter();
    } else {
        VLOG_INFO(QStringLiteral("⌨️ 执行普通Enter键"));
        result = simulateEnter();
    }
    VLOG_INFO(QStringLiteral("⌨️ 按键模拟执行完成，结果: %1，等待0.2秒确保事件被处理").arg(LogText::boolean(result)));
    m_dependencies.keys.sleep(kAfterAttempt);
    return result;
}

bool AutomaticEnter::simulateEnter()
{
    VLOG_INFO(QStringLiteral("⏎ 开始模拟普通Enter键"));
    // Every key is looked up before the first one goes out, so a missing one posts nothing.
    const QList<KeyStroke> strokes{KeyStroke::virtualKey(kReturn, true, milliseconds(100)),
                                   KeyStroke::virtualKey(kReturn, false)};
    if (m_dependencies.keys.post(strokes)) {
        VLOG_ERROR(QStringLiteral("⏎ 模拟回车键失败：无法创建键盘事件 (virtualKey: 0x24)"));
        return false;
    }
    VLOG_INFO(QStringLiteral("⏎ 键盘事件创建成功，开始发送按键事件"));
    VLOG_INFO(QStringLiteral("⏎ 发送KeyDown事件使用tap: .cgAnnotatedSessionEventTap"));
    VLOG_INFO(QStringLiteral("⏎ 发送KeyUp事件使用tap: .cgAnnotatedSessionEventTap"));
    VLOG_INFO(QStringLiteral("⏎ 模拟回车键按下完成"));
    return true;
}

bool AutomaticEnter::simulateShiftEnter()
{
    return postCombination(VirtualKeyTable::Shift, QStringLiteral("模拟Shift+回车键失败：无法创建键盘事件"),
                           QStringLiteral("模拟Shift+回车键按下完成"));
}

bool AutomaticEnter::simulateCtrlEnter()
{
    return postCombination(VirtualKeyTable::Control, QStringLiteral("模拟Ctrl+回车键失败：无法创建键盘事件"),
                           QStringLiteral("模拟Ctrl+回车键按下完成"));
}

bool AutomaticEnter::postCombination(quint32 modifier, const QString& failure, const QString& done)
{
    const QList<KeyStroke> strokes{
        KeyStroke::virtualKey(modifier, true, milliseconds(20)),
        KeyStroke::virtualKey(kReturn, true, milliseconds(50)),
        KeyStroke::virtualKey(kReturn, false, milliseconds(20)),
        KeyStroke::virtualKey(modifier, false),
    };
    if (m_dependencies.keys.post(strokes)) {
        VLOG_ERROR(failure);
        return false;
    }
    VLOG_INFO(done);
    return true;
}
