/*
 * Runs the general settings card: hot keys, overlay position, sounds, launch at login and a
 * clipboard enhancement switch. The constructor reads the stored values into members, and each
 * setter updates its member, stores the value and then tells the part of the program concerned
 * through the dependencies. Two flows need more care. A hot key chosen for one mode may push
 * another mode off that key, so the two apply functions call each other. Launch at login is shown
 * at once and then corrected from the result of the system call.
 */
#include "GeneralSettingsViewModel.h"

#include "app/OverlayPosition.h"
#include "base/Dispatch.h"
#include "shortcut/GeneralHotkey.h"
#include "shortcut/HotkeyType.h"
#include "shortcut/Shortcut.h"
#include "textinput/ClipboardTool.h"
#include "ui/kit/PropertyAssignment.h"
#include "ui/settings/SettingsText.h"
#include "util/DictationSettings.h"
#include "util/HotkeyDisplayHelper.h"
#include "util/HotkeySettings.h"
#include "util/SettingsManager.h"

#include <QVariantMap>

#include <charconv>

namespace {

const QString kLaunchAtLoginKey = QStringLiteral("/vorlin/launch_at_login");
const QString kClaudeCodeKey = QString::fromLatin1(ClipboardTool::EnhancementKey);

// The wait between a successful change of the login item and reading its state back.
constexpr std::chrono::milliseconds kStatusReread{500};

struct Option {
    const char* value;
    const char* label;
};

const Option kPositions[] = {
    {"top_left", "左上角"},       {"top_center", "上中"},     {"top_right", "右上角"},
    {"bottom_left", "左下角"},    {"bottom_center", "下中"},  {"bottom_right", "右下角"},
};

// The first hot key of the list that is not the one taken and can fire here.
QString alternativeTo(const QString& taken)
{
    // Order matters: the candidates are tried as HotkeyType::all() lists them, and those the
    // registry reports as unavailable are passed over.
    const Shortcut& registry = Shortcut::shared();
    for (const HotkeyType& candidate : HotkeyType::all()) {
        if (candidate.name != taken && registry.isKeyTypeAvailable(candidate.number))
            return candidate.name;
    }
    return taken;
}

} // namespace

GeneralSettingsViewModel::GeneralSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies)
{
    m_floatingWindowPosition = SettingsText::read(OverlayPosition::Key, OverlayPosition::Default);
    // The older "mouse_middle" is migrated by the shell's registration; the page shows the key in
    // effect and writes nothing until the user chooses.
    m_selectedHotkey = GeneralHotkey::current();
    m_enableMouseMiddleTrigger = HotkeyDisplayHelper::isGeneralModeMouseMiddleTriggerEnabled();
    m_selectedRecordingModeHotkey = SettingsText::read(HotkeySettings::RecordingModeKey, HotkeySettings::DefaultRecordingMode);
    m_selectedAssistantHotkey = SettingsText::read(HotkeySettings::AssistantKey, QStringLiteral("ctrl_shift"));
    m_longPressDuration = parseLongPressDuration(SettingsManager::defaults().string(HotkeySettings::LongPressDurationKey));
    // isNotFalse and isTrue treat a missing value differently: sounds and launch at login are on
    // unless turned off, while the enhancement switch below is off unless turned on.
    m_enableSoundEffects = SettingsText::isNotFalse(DictationSettings::SoundEffectsKey);
    m_launchAtLogin = SettingsText::isNotFalse(kLaunchAtLoginKey);
    m_enableClaudeCodeEnhancement = SettingsText::isTrue(kClaudeCodeKey);
}

QVariantList GeneralSettingsViewModel::hotkeyOptions() const
{
    const Shortcut& registry = Shortcut::shared();
    QVariantList options;
    for (const HotkeyType& type : HotkeyType::all()) {
        // One query gives both fields: no reason means the key is enabled. Unavailable keys stay
        // in the list, so the page can show them with their reason.
        const std::optional<QString> unavailable = registry.unavailableReason(type.number);
        options.append(QVariantMap{{QStringLiteral("value"), type.name},
                                   {QStringLiteral("label"), HotkeyDisplayHelper::displayName(type.name)},
                                   {QStringLiteral("enabled"), !unavailable},
                                   {QStringLiteral("reason"), unavailable.value_or(QString())}});
    }
    return options;
}

QVariantList GeneralSettingsViewModel::positionOptions() const
{
    QVariantList options;
    // The labels hold Chinese text and must be read as UTF-8; the values are plain ASCII, for
    // which Latin-1 is enough.
    for (const Option& option : kPositions)
        options.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(option.value)},
                                   {QStringLiteral("label"), QString::fromUtf8(option.label)}});
    return options;
}

double GeneralSettingsViewModel::parseLongPressDuration(const std::optional<QString>& text)
{
    if (!text)
        return 3.0;
    const QByteArray bytes = text->toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // std::from_chars does not accept a leading plus sign, so one is skipped: "+2.5" gives 2.5.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const std::from_chars_result parsed = std::from_chars(begin, end, value); // the C locale's form
    // The whole text must be a number. For "2,5" parsing stops at the comma, before the end, and
    // the result is 3.0 and not 2; an empty text reports an error and gives 3.0 as well.
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return 3.0;
    return value;
}

void GeneralSettingsViewModel::setLaunchAtLogin(bool on)
{
    if (on == m_launchAtLogin)
        return;
    showLaunchAtLogin(on);
    SettingsText::writeSwitch(kLaunchAtLoginKey, on);
    // The success text adds a "d" to the verb, so "enable" is printed as "enabled".
    const QString verb = on ? QStringLiteral("enable") : QStringLiteral("disable");
    if (const std::optional<Error> error = m_dependencies.setLoginItemEnabled(on)) {
        m_dependencies.print(QStringLiteral("Failed to %1 launch at login: %2").arg(verb, error->localizedDescription()));
        // The switch already shows the new state, so a failure has to turn it back. This is
        // scheduled and not done in place, which lets the current call finish first, and
        // whileAlive ties the callback to this object's life.
        m_dependencies.scheduleOnMain(std::chrono::milliseconds(0),
                                      Dispatch::whileAlive(this, [this, on] { showLaunchAtLogin(!on); }));
        return;
    }
    m_dependencies.print(QStringLiteral("Successfully %1d launch at login").arg(verb));
    // Success of the call is not taken as the final word: after the delay the actual state is read
    // and shown, whatever it turns out to be.
    m_dependencies.scheduleOnMain(kStatusReread, Dispatch::whileAlive(this, [this] { refreshLaunchAtLoginStatus(); }));
}

void GeneralSettingsViewModel::refreshLaunchAtLoginStatus()
{
    const bool enabled = m_dependencies.isLoginItemEnabled();
    m_dependencies.scheduleOnMain(std::chrono::milliseconds(0),
                                  Dispatch::whileAlive(this, [this, enabled] { showLaunchAtLogin(enabled); }));
}

void GeneralSettingsViewModel::setSoundEffects(bool on)
{
    if (!assignProperty(this, m_enableSoundEffects, on, &GeneralSettingsViewModel::enableSoundEffectsChanged))
        return;
    SettingsText::writeSwitch(DictationSettings::SoundEffectsKey, on);
}

void GeneralSettingsViewModel::chooseGeneralHotkey(const QString& value)
{
    // The check for an unchanged value sits here and not in applyGeneralHotkey, because
    // applyAssistantHotkey calls that function with a value the member already holds, and the call
    // must still run.
    if (value != m_selectedHotkey)
        applyGeneralHotkey(value);
}

void GeneralSettingsViewModel::chooseAssistantHotkey(const QString& value)
{
    if (value != m_selectedAssistantHotkey)
        applyAssistantHotkey(value);
}

void GeneralSettingsViewModel::applyGeneralHotkey(const QString& value)
{
    assignProperty(this, m_selectedHotkey, value, &GeneralSettingsViewModel::selectedHotkeyChanged);
    if (value == m_selectedRecordingModeHotkey) {
        m_selectedRecordingModeHotkey = alternativeTo(value);
        SettingsText::write(HotkeySettings::RecordingModeKey, m_selectedRecordingModeHotkey);
    }
    // Kept in a variable because the next step changes the assistant key, and the answer is needed
    // again at the end. Example: the assistant has "ctrl_shift" and the user picks it for the
    // general mode. The assistant moves to the first other available key, both are stored and
    // registered, and then applyAssistantHotkey stores and registers the moved key once more.
    const bool movesAssistant = value == m_selectedAssistantHotkey;
    if (movesAssistant) {
        assignProperty(this, m_selectedAssistantHotkey, alternativeTo(value), &GeneralSettingsViewModel::selectedAssistantHotkeyChanged);
        SettingsText::write(HotkeySettings::AssistantKey, m_selectedAssistantHotkey);
    }
    // Stored before applyHotkeys, since the registration is given no values and has to find them
    // elsewhere.
    SettingsText::write(HotkeySettings::GeneralKey, value);
    applyHotkeys();
    // The assistant menu's selection changed: its own choice runs once with the moved value.
    if (movesAssistant)
        applyAssistantHotkey(m_selectedAssistantHotkey);
}

// The mirror of applyGeneralHotkey for the assistant key: here the general key gives way. When
// called from there, value refers to the member itself, so the assignment changes nothing and the
// rest still runs.
void GeneralSettingsViewModel::applyAssistantHotkey(const QString& value)
{
    assignProperty(this, m_selectedAssistantHotkey, value, &GeneralSettingsViewModel::selectedAssistantHotkeyChanged);
    const bool movesGeneral = value == m_selectedHotkey;
    if (movesGeneral) {
        assignProperty(this, m_selectedHotkey, alternativeTo(value), &GeneralSettingsViewModel::selectedHotkeyChanged);
        SettingsText::write(HotkeySettings::GeneralKey, m_selectedHotkey);
    }
    SettingsText::write(HotkeySettings::AssistantKey, value);
    applyHotkeys();
    if (movesGeneral)
        applyGeneralHotkey(m_selectedHotkey);
}

void GeneralSettingsViewModel::setMouseMiddleTrigger(bool on)
{
    if (!assignProperty(this, m_enableMouseMiddleTrigger, on, &GeneralSettingsViewModel::enableMouseMiddleTriggerChanged))
        return;
    SettingsText::writeSwitch(HotkeySettings::MouseMiddleTriggerKey, on);
    applyHotkeys();
}

void GeneralSettingsViewModel::applyHotkeys()
{
    // Registration comes first and the menu second, so the menu is rebuilt when the new hot keys
    // are already in force.
    m_dependencies.reregisterHotkeys();
    m_dependencies.rebuildStatusMenu();
}

void GeneralSettingsViewModel::chooseOverlayPosition(const QString& value)
{
    if (!assignProperty(this, m_floatingWindowPosition, value, &GeneralSettingsViewModel::floatingWindowPositionChanged))
        return;
    // The name is turned into an anchor once, and the same anchor is both stored for later and
    // applied to the overlay now.
    const AnchorPoint anchor = anchorPointForPosition(value);
    OverlayPosition::store(anchor);
    m_dependencies.setOverlayPosition(anchor);
}

void GeneralSettingsViewModel::setClaudeCodeEnhancement(bool on)
{
    if (!assignProperty(this, m_enableClaudeCodeEnhancement, on, &GeneralSettingsViewModel::enableClaudeCodeEnhancementChanged))
        return;
    SettingsText::writeSwitch(kClaudeCodeKey, on);
}

void GeneralSettingsViewModel::reloadClaudeCodeEnhancement()
{
    // Picks up a value that was changed elsewhere. Nothing is written back, so reloading cannot
    // overwrite the setting.
    assignProperty(this, m_enableClaudeCodeEnhancement, SettingsText::isTrue(kClaudeCodeKey),
           &GeneralSettingsViewModel::enableClaudeCodeEnhancementChanged);
}

// Changes only what the page shows. The corrections after a system call come through here and
// leave the stored key as it is.
void GeneralSettingsViewModel::showLaunchAtLogin(bool on)
{
    assignProperty(this, m_launchAtLogin, on, &GeneralSettingsViewModel::launchAtLoginChanged);
}
