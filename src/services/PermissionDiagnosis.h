#pragma once

#include <QString>

#include <functional>
#include <optional>

// Why a permission reads as missing, told apart so that the user reads what it means and what to
// do: for accessibility no accessibility bus at all (typing goes by paste), its support switched
// off, or an X server without XTEST; for the microphone no sound server, or one without an input.
// Each check asks the session bus, the X server or the sound server within their time-outs (about
// a second each): any thread but the main one.
class PermissionDiagnosis {
public:
    enum class Accessibility { Usable, SupportOff, NoBus, NoSyntheticInput };
    enum class Microphone { Usable, NoInputDevice, NoSoundServer };

    struct Sources {
        std::function<bool()> hasAccessibilityBus;
        std::function<bool()> isAccessibilityBusEnabled;
        std::function<bool()> hasSyntheticInput;
        std::function<std::optional<int>()> inputSources; // none: the sound server did not answer

        // The session bus, the X server and the sound server.
        static Sources standard();
    };

    static Accessibility accessibility(const Sources& sources);
    static Microphone microphone(const Sources& sources);

    // What the user reads; empty for Usable.
    static QString text(Accessibility found);
    static QString text(Microphone found);

    // The missing bus in two parts, as the settings page lists it.
    static inline const QString NoBusTitle = QStringLiteral("未检测到辅助功能总线（AT-SPI）");
    static inline const QString NoBusConsequence = QStringLiteral("文字只能通过粘贴输入到其他应用");
};
