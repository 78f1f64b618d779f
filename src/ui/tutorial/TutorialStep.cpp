/*
 * Turns a raw number into a tutorial step and supplies the Chinese card text for each one. The
 * functions keep no state.
 */
#include "TutorialStep.h"

#include "util/ProductName.h"

namespace TutorialSteps {

std::optional<TutorialStep> fromRawValue(int rawValue)
{
    // The cast below accepts an int outside the enumeration too, so the range is checked first: 2
    // gives Practice, 3 and -1 give none.
    if (rawValue < 0 || rawValue >= count)
        return std::nullopt;
    return TutorialStep(rawValue);
}

QString title(TutorialStep step)
{
    switch (step) {
    case TutorialStep::Discover:
        return QStringLiteral("发现悬浮窗");
    case TutorialStep::Learn:
        return QStringLiteral("学习使用");
    // Leaves the switch for the final return, which also gives text to a value outside the
    // enumeration.
    case TutorialStep::Practice:
        break;
    }
    return QStringLiteral("开始练习");
}

QString description(TutorialStep step)
{
    switch (step) {
    case TutorialStep::Discover:
        return QStringLiteral("这是") + ProductDisplayName + QStringLiteral("的状态指示器\n它会显示当前的工作状态");
    case TutorialStep::Learn:
        return QStringLiteral("按住快捷键开始语音输入\n松开后自动识别并输入文字");
    case TutorialStep::Practice:
        break;
    }
    return QStringLiteral("试着按住快捷键说几句话\n体验一下语音输入的魅力吧！");
}

QString nextButtonTitle(TutorialStep step)
{
    return step == TutorialStep::Practice ? QStringLiteral("完成") : QStringLiteral("下一步");
}

} // namespace TutorialSteps
