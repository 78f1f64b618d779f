/*
 * Presses the configured key once after a typed text, if the keyboard focus has not moved in the
 * meantime. Control goes back and forth between two threads: the focus is read on the typing
 * thread, the wait passes on the main queue, and the press runs on the typing thread again. The
 * remembered focus and the caller's callback travel inside the closures, so overlapping calls
 * share no state, and each way out runs the callback.
 */
#include "AutomaticEnter.h"

#include "util/DictationSettings.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

AutomaticEnter::AutomaticEnter(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

AutomaticEnter::~AutomaticEnter() = default;

bool AutomaticEnter::isEnabled()
{
    return SettingsManager::defaults().string(DictationSettings::OverOverEnableKey) == QStringLiteral("true");
}

void AutomaticEnter::handleOverOverIfNeeded(const RecognizeAudioFileResponse& response, std::function<void()> finished)
{
    // Calling an empty std::function throws, so a missing callback becomes one that does nothing
    // and the paths below call it unchecked.
    if (!finished)
        finished = [] {};
    const bool enabled = isEnabled();
    // An absent over_over also differs from true, so only an explicit true from the server goes
    // on.
    if (!enabled || response.over_over != true) {
        const QString flag = response.over_over ? LogText::boolean(*response.over_over) : QStringLiteral("nil");
        VLOG_INFO(QStringLiteral("🚫 over_over未触发 - 功能启用: %1, over_over值: %2").arg(LogText::boolean(enabled), flag));
        finished();
        return;
    }
    const QString type = EnterKeyPress::keyType();
    VLOG_INFO(QStringLiteral("🎯 over_over触发条件满足 - 功能启用: true, over_over值: true, 按键类型: ") + type);
    // Read where the text went on the thread that typed it, with its own workspace.
    m_dependencies.onTypingThread([this, alive = std::weak_ptr(m_alive), type, finished](const Keys& keys) {
        const EnterKeyPress::Focus remembered = EnterKeyPress(keys).currentFocus();
        VLOG_INFO(QStringLiteral("🎯 当前焦点应用: ") + EnterKeyPress::describe(remembered));
        VLOG_INFO(QStringLiteral("🎯 将在 0.8 秒后模拟按下%1键").arg(type));
        Dispatch::mainAsync([this, alive, remembered, finished] {
            // The job before this could run after the object was destroyed; the weak pointer is
            // tested before this is used, and the callback still runs so that its caller is not
            // left waiting.
            if (!alive.lock())
                return finished();
            pressLater(remembered, finished);
        });
    });
}

void AutomaticEnter::pressLater(const EnterKeyPress::Focus& remembered, std::function<void()> finished)
{
    m_dependencies.scheduleOnMain(Delay, [this, alive = std::weak_ptr(m_alive), remembered, finished] {
        if (!alive.lock())
            return finished();
        // This last job captures no this, so once handed over it completes even if the object goes
        // away.
        m_dependencies.onTypingThread([remembered, finished](const Keys& keys) {
            const bool pressed = EnterKeyPress(keys).pressUnlessFocusMoved(remembered);
            VLOG_INFO(QStringLiteral("🔑 模拟按键执行结果: ") + (pressed ? QStringLiteral("成功") : QStringLiteral("失败")));
            Dispatch::mainAsync(finished);
        });
    });
}
