/*
 * Sorts the state of accessibility and of the microphone into one cause each by asking injected
 * probes, then maps a cause to the sentence the user reads. The steps are separate: the diagnosis
 * may block on its probes, while the text() overloads only pick a string.
 */
#include "PermissionDiagnosis.h"

#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/audio/SoundServerMicrophoneAccess.h"

PermissionDiagnosis::Sources PermissionDiagnosis::Sources::standard()
{
    return {
        .hasAccessibilityBus = &AccessibilityTrust::hasAccessibilityBus,
        .isAccessibilityBusEnabled = &AccessibilityTrust::isAccessibilityBusEnabled,
        .hasSyntheticInput = &AccessibilityTrust::hasSyntheticInput,
        .inputSources = &SoundServerMicrophoneAccess::countInputSources,
    };
}

PermissionDiagnosis::Accessibility PermissionDiagnosis::accessibility(const Sources& sources)
{
    // Without synthetic keys not even a paste reaches another application.
    if (!sources.hasSyntheticInput())
        return Accessibility::NoSyntheticInput;
    // Asked before the enabled check, since support cannot be on without a bus. The first failure
    // decides: with synthetic input but no bus the answer is NoBus, and
    // isAccessibilityBusEnabled() is not called.
    if (!sources.hasAccessibilityBus())
        return Accessibility::NoBus;
    return sources.isAccessibilityBusEnabled() ? Accessibility::Usable : Accessibility::SupportOff;
}

PermissionDiagnosis::Microphone PermissionDiagnosis::microphone(const Sources& sources)
{
    // One value carries three outcomes: empty means no answer from the sound server, 0 an answer
    // without inputs, and 1 or more a usable microphone.
    const std::optional<int> inputs = sources.inputSources();
    if (!inputs)
        return Microphone::NoSoundServer;
    return *inputs > 0 ? Microphone::Usable : Microphone::NoInputDevice;
}

QString PermissionDiagnosis::text(Accessibility found)
{
    // Without a default label, compilers can warn when a new cause is added but has no text here.
    switch (found) {
    case Accessibility::SupportOff:
        return QStringLiteral("辅助技术支持尚未开启，也可在系统设置的辅助功能中开启");
    case Accessibility::NoBus:
        return NoBusTitle + QStringLiteral("，") + NoBusConsequence;
    case Accessibility::NoSyntheticInput:
        return QStringLiteral("X 服务器没有 XTEST 扩展，无法向其他应用输入文字");
    case Accessibility::Usable:
        break;
    }
    return {};
}

QString PermissionDiagnosis::text(Microphone found)
{
    switch (found) {
    case Microphone::NoInputDevice:
        return QStringLiteral("声音服务中没有可用的输入设备，请连接麦克风");
    case Microphone::NoSoundServer:
        return QStringLiteral("未检测到声音服务（PulseAudio 或 PipeWire），无法录音");
    case Microphone::Usable:
        break;
    }
    return {};
}
