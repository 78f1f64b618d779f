#pragma once

#include "ui/settings/SettingsDependencies.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The general card: launch at login, sound effects, the dictation and assistant hot keys, the
// middle-mouse trigger, the overlay position and the Claude Code enhancement. Its values start
// from the settings store; only the choose/set calls (the user's changes) write, and each write
// is a text through SettingsManager::set. A choice equal to the value shown changes nothing.
//
// The dictation hot key shown is the key in effect (GeneralHotkey); nothing is written for it
// until the user chooses. A key type that cannot fire here is offered disabled, with the reason.
//
// The two hot keys never share a value: a dictation hot key equal to the assistant's (or to the
// hidden recording-mode key) moves that one to the first other entry of the hot-key list that
// can fire here, and a moved menu then runs its own choice once with the new value. Every
// hot-key change registers the hot keys again and rebuilds the status menu.
//
// Main thread only.
class GeneralSettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool enableSoundEffects READ enableSoundEffects NOTIFY enableSoundEffectsChanged)
    Q_PROPERTY(QString selectedHotkey READ selectedHotkey NOTIFY selectedHotkeyChanged)
    Q_PROPERTY(bool enableMouseMiddleTrigger READ enableMouseMiddleTrigger NOTIFY enableMouseMiddleTriggerChanged)
    Q_PROPERTY(QString selectedAssistantHotkey READ selectedAssistantHotkey NOTIFY selectedAssistantHotkeyChanged)
    Q_PROPERTY(QString floatingWindowPosition READ floatingWindowPosition NOTIFY floatingWindowPositionChanged)
    Q_PROPERTY(bool enableClaudeCodeEnhancement READ enableClaudeCodeEnhancement NOTIFY
                   enableClaudeCodeEnhancementChanged)
    // Hot keys: [{value, label, enabled, reason}] in menu order, as this machine can fire them
    // when the page is made; positions: [{value, label}].
    Q_PROPERTY(QVariantList hotkeyOptions READ hotkeyOptions CONSTANT)
    Q_PROPERTY(QVariantList positionOptions READ positionOptions CONSTANT)

public:
    explicit GeneralSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent = nullptr);

    bool launchAtLogin() const { return m_launchAtLogin; }
    bool enableSoundEffects() const { return m_enableSoundEffects; }
    QString selectedHotkey() const { return m_selectedHotkey; }
    bool enableMouseMiddleTrigger() const { return m_enableMouseMiddleTrigger; }
    QString selectedAssistantHotkey() const { return m_selectedAssistantHotkey; }
    QString selectedRecordingModeHotkey() const { return m_selectedRecordingModeHotkey; }
    QString floatingWindowPosition() const { return m_floatingWindowPosition; }
    bool enableClaudeCodeEnhancement() const { return m_enableClaudeCodeEnhancement; }
    double longPressDuration() const { return m_longPressDuration; }
    QVariantList hotkeyOptions() const;
    QVariantList positionOptions() const;

    Q_INVOKABLE void setLaunchAtLogin(bool on);
    Q_INVOKABLE void setSoundEffects(bool on);
    Q_INVOKABLE void chooseGeneralHotkey(const QString& value);
    Q_INVOKABLE void setMouseMiddleTrigger(bool on);
    Q_INVOKABLE void chooseAssistantHotkey(const QString& value);
    Q_INVOKABLE void chooseOverlayPosition(const QString& value);
    Q_INVOKABLE void setClaudeCodeEnhancement(bool on);

    // The login item's status, applied on the main queue's next turn; writes nothing.
    void refreshLaunchAtLoginStatus();
    // The enhancement switch follows the stored key again (the page came on screen).
    void reloadClaudeCodeEnhancement();

    // Decimal text in the C locale, whole text only; anything else gives 3.0.
    static double parseLongPressDuration(const std::optional<QString>& text);

Q_SIGNALS:
    void launchAtLoginChanged();
    void enableSoundEffectsChanged();
    void selectedHotkeyChanged();
    void enableMouseMiddleTriggerChanged();
    void selectedAssistantHotkeyChanged();
    void floatingWindowPositionChanged();
    void enableClaudeCodeEnhancementChanged();

private:
    void applyGeneralHotkey(const QString& value);
    void applyAssistantHotkey(const QString& value);
    void applyHotkeys();
    void showLaunchAtLogin(bool on);

    const SettingsDependencies& m_dependencies;
    QString m_floatingWindowPosition;
    QString m_selectedHotkey;
    bool m_enableMouseMiddleTrigger = false;
    QString m_selectedRecordingModeHotkey;
    QString m_selectedAssistantHotkey;
    double m_longPressDuration = 3.0;
    bool m_enableSoundEffects = true;
    bool m_launchAtLogin = true;
    bool m_enableClaudeCodeEnhancement = false;
};
