/*
 * Backs the engine settings page: the constructor loads stored values into members, and each user
 * choice updates its member and then the stored setting under the same key. Text choices share
 * choose(), which stores only what assignProperty accepted. The engine switch goes its own way
 * through switchEngine(), because it also has to load or unload the local model and rebuild the
 * status menu.
 */
#include "EngineSettingsViewModel.h"

#include "config/LanguageConfigManager.h"
#include "ui/PropertyAssignment.h"
#include "ui/SettingsText.h"
#include "util/LanguageManager.h"
#include "util/Logger.h"

#include <QVariantMap>

namespace {

// The constructor's reads and the later writes share these keys; changing one drops the user's
// stored choice.
const QString kLocalKey = QStringLiteral("/vorlin/local_asr/enabled");
const QString kQasrTypeKey = QStringLiteral("/vorlin/current_qasr_type");
const QString kOutputLanguageKey = QStringLiteral("/vorlin/output/language");
const QString kOverOverKey = QStringLiteral("/vorlin/over_over/enable");
const QString kKeyTypeKey = QStringLiteral("/vorlin/over_over/key_type");
const QString kDefaultLanguage = QStringLiteral("default");

QVariantMap option(const QString& value, const QString& label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

} // namespace

EngineSettingsViewModel::EngineSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies)
{
    // Members are set directly here, without change signals, since nothing can be connected to the
    // object yet.
    m_recognitionLanguage = SettingsText::read(kQasrTypeKey, QStringLiteral("16k_zh_en_2.0"));
    m_outputLanguage = SettingsText::read(kOutputLanguageKey, kDefaultLanguage);
    m_enableOverOver = SettingsText::isTrue(kOverOverKey);
    m_overOverKeyType = SettingsText::read(kKeyTypeKey, QStringLiteral("enter"));
    m_useLocalASR = SettingsText::isTrue(kLocalKey);
}

QVariantList EngineSettingsViewModel::recognitionLanguageOptions() const
{
    QVariantList options;
    // The pair's first part becomes the stored value, its second the label shown.
    for (const LanguageManager::Language& language : LanguageManager::shared().languages())
        options.append(option(language.first, language.second));
    return options;
}

QVariantList EngineSettingsViewModel::outputLanguageOptions() const
{
    QVariantList options{option(kDefaultLanguage, QStringLiteral("默认语言"))};
    for (const LanguageConfig& language : LanguageConfigManager::shared().languages()) {
        // The default entry already heads the list, so a configured language with the same code is
        // skipped to avoid showing it twice.
        if (language.code != kDefaultLanguage)
            options.append(option(language.code, language.description));
    }
    return options;
}

QVariantList EngineSettingsViewModel::overOverKeyTypeOptions() const
{
    // The values are what gets stored under kKeyTypeKey, so they must stay stable; the labels may
    // change freely.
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
    // There is no early return for an unchanged engine: choosing the current one again still
    // writes the switch and calls preload or unload again.
    setUseLocalASR(local);
    SettingsText::writeSwitch(kLocalKey, local);
    if (local) {
        VLOG_INFO(QStringLiteral("[Settings] 切换到本地识别，开始预加载模型"));
        m_dependencies.preloadLocalModel();
    } else {
        VLOG_INFO(QStringLiteral("[Settings] 切换到在线识别，卸载本地模型"));
        m_dependencies.unloadLocalModel();
    }
    // Comes last, so the switch is already stored when the menu is rebuilt.
    m_dependencies.rebuildStatusMenu();
}

void EngineSettingsViewModel::chooseRecognitionLanguage(const QString& value)
{
    choose(m_recognitionLanguage, value, kQasrTypeKey, &EngineSettingsViewModel::recognitionLanguageChanged);
}

void EngineSettingsViewModel::chooseOutputLanguage(const QString& value)
{
    choose(m_outputLanguage, value, kOutputLanguageKey, &EngineSettingsViewModel::outputLanguageChanged);
}

void EngineSettingsViewModel::chooseOverOverKeyType(const QString& value)
{
    choose(m_overOverKeyType, value, kKeyTypeKey, &EngineSettingsViewModel::overOverKeyTypeChanged);
}

void EngineSettingsViewModel::setOverOver(bool on)
{
    // When assignProperty returns false, the stored switch is left alone.
    if (!assignProperty(this, m_enableOverOver, on, &EngineSettingsViewModel::enableOverOverChanged))
        return;
    SettingsText::writeSwitch(kOverOverKey, on);
}

void EngineSettingsViewModel::reloadUseLocalASR()
{
    // Takes over the stored switch without writing it back or touching the model, unlike
    // switchEngine().
    setUseLocalASR(SettingsText::isTrue(kLocalKey));
}

void EngineSettingsViewModel::setUseLocalASR(bool on)
{
    // The result is ignored on purpose: switchEngine() writes in either case, and a reload must
    // not write.
    assignProperty(this, m_useLocalASR, on, &EngineSettingsViewModel::useLocalASRChanged);
}

// Takes the member by reference and its signal as a member pointer, so one body serves the three
// text settings. The value is not checked against the offered options.
void EngineSettingsViewModel::choose(QString& member, const QString& value, const QString& key,
                                     void (EngineSettingsViewModel::*changed)())
{
    if (!assignProperty(this, member, value, changed))
        return;
    SettingsText::write(key, value);
}
