/*
 * Holds the recognition settings shown on the engine card and carries each change to the stored
 * settings and the local model. The constructor reads every value once; after that the members are
 * what the page shows, and only reloadUseLocalASR reads a stored key again. Pickers go through
 * choose, which stops when the value is unchanged, while both tabs go through switchEngine, which
 * runs in full each time.
 */
#include "EngineSettingsViewModel.h"

#include "config/LanguageConfigManager.h"
#include "ui/kit/PropertyAssignment.h"
#include "ui/settings/ModelDownloadState.h"
#include "ui/settings/SettingsText.h"
#include "util/DictationSettings.h"
#include "util/LanguageManager.h"
#include "util/Logger.h"

#include <QVariantMap>

namespace {


QVariantMap option(const QString& value, const QString& label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

} // namespace

EngineSettingsViewModel::EngineSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies)
{
    // The recognition language lives under EngineTypeKey, so the value picked from the language
    // list is also the stored engine type.
    m_recognitionLanguage = SettingsText::read(DictationSettings::EngineTypeKey, DictationSettings::DefaultEngineType);
    m_outputLanguage = SettingsText::read(DictationSettings::OutputLanguageKey, DictationSettings::DefaultOutputLanguage);
    m_enableOverOver = SettingsText::isTrue(DictationSettings::OverOverEnableKey);
    m_overOverKeyType = SettingsText::read(DictationSettings::OverOverKeyTypeKey, DictationSettings::DefaultOverOverKeyType);
    m_useLocalASR = SettingsText::isTrue(DictationSettings::LocalASREnabledKey);
    // The installed check is optional; when it is not supplied, the model counts as not installed.
    // The download state below is optional too.
    m_localModelInstalled = m_dependencies.isLocalModelInstalled && m_dependencies.isLocalModelInstalled();
    if (m_dependencies.downloads)
        connect(m_dependencies.downloads, &ModelDownloadState::finished, this, [this] { readModelInstalled(); });
}

void EngineSettingsViewModel::readModelInstalled()
{
    const bool installed = m_dependencies.isLocalModelInstalled && m_dependencies.isLocalModelInstalled();
    if (installed == m_localModelInstalled)
        return;
    m_localModelInstalled = installed;
    // localModelInstalled has no signal of its own and shares this one, so it is emitted here even
    // though useLocalASR stays the same.
    Q_EMIT useLocalASRChanged();
}

QVariantList EngineSettingsViewModel::recognitionLanguageOptions() const
{
    QVariantList options;
    for (const LanguageManager::Language& language : LanguageManager::shared().languages())
        options.append(option(language.first, language.second));
    return options;
}

QVariantList EngineSettingsViewModel::outputLanguageOptions() const
{
    QVariantList options{option(DictationSettings::DefaultOutputLanguage, QStringLiteral("默认语言"))};
    for (const LanguageConfig& language : LanguageConfigManager::shared().languages()) {
        // The default entry has already been put first with its own label, so a configured
        // language with the same code is skipped.
        if (language.code != DictationSettings::DefaultOutputLanguage)
            options.append(option(language.code, language.description));
    }
    return options;
}

QVariantList EngineSettingsViewModel::overOverKeyTypeOptions() const
{
    // The first string of each pair is what gets stored under OverOverKeyTypeKey; changing it
    // would orphan values already saved, while the label can change freely.
    return {option(QStringLiteral("enter"), QStringLiteral("回车")),
            option(QStringLiteral("shift_enter"), QStringLiteral("Shift+回车")),
            option(QStringLiteral("ctrl_enter"), QStringLiteral("Ctrl+回车"))};
}

void EngineSettingsViewModel::selectLocalEngine()
{
    switchEngine(true);
}

void EngineSettingsViewModel::selectCloudEngine()
{
    switchEngine(false);
}

void EngineSettingsViewModel::switchEngine(bool local)
{
    // The installed state is refreshed first, so that slots reacting to the tab change below read
    // an up-to-date localModelInstalled.
    readModelInstalled();
    setUseLocalASR(local);
    // Written even when the tab was already selected, as setUseLocalASR does not report whether
    // anything changed. The model is then loaded or unloaded and the menu rebuilt last, when the
    // choice is already stored.
    SettingsText::writeSwitch(DictationSettings::LocalASREnabledKey, local);
    if (local) {
        VLOG_INFO(QStringLiteral("[Settings] 切换到本地识别，开始预加载模型"));
        m_dependencies.preloadLocalModel();
    } else {
        VLOG_INFO(QStringLiteral("[Settings] 切换到在线识别，卸载本地模型"));
        m_dependencies.unloadLocalModel();
    }
    m_dependencies.rebuildStatusMenu();
}

void EngineSettingsViewModel::chooseRecognitionLanguage(const QString& value)
{
    choose(m_recognitionLanguage, value, DictationSettings::EngineTypeKey, &EngineSettingsViewModel::recognitionLanguageChanged);
}

void EngineSettingsViewModel::chooseOutputLanguage(const QString& value)
{
    choose(m_outputLanguage, value, DictationSettings::OutputLanguageKey, &EngineSettingsViewModel::outputLanguageChanged);
}

void EngineSettingsViewModel::chooseOverOverKeyType(const QString& value)
{
    choose(m_overOverKeyType, value, DictationSettings::OverOverKeyTypeKey, &EngineSettingsViewModel::overOverKeyTypeChanged);
}

void EngineSettingsViewModel::setOverOver(bool on)
{
    // False means the switch already had this value, and then nothing is written.
    if (!assignProperty(this, m_enableOverOver, on, &EngineSettingsViewModel::enableOverOverChanged))
        return;
    SettingsText::writeSwitch(DictationSettings::OverOverEnableKey, on);
}

void EngineSettingsViewModel::reloadUseLocalASR()
{
    readModelInstalled();
    // Only the shown state follows the key: nothing is stored, and no model is loaded or unloaded,
    // as a tab press would do.
    setUseLocalASR(SettingsText::isTrue(DictationSettings::LocalASREnabledKey));
}

void EngineSettingsViewModel::setUseLocalASR(bool on)
{
    assignProperty(this, m_useLocalASR, on, &EngineSettingsViewModel::useLocalASRChanged);
}

void EngineSettingsViewModel::choose(QString& member, const QString& value, const QString& key,
                                     void (EngineSettingsViewModel::*changed)())
{
    // The member takes the value before the key is written, so a slot on the changed signal should
    // read the property and not the stored setting.
    if (!assignProperty(this, member, value, changed))
        return;
    SettingsText::write(key, value);
}
