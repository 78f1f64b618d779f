#pragma once

#include "ui/settings/SettingsDependencies.h"

#include <QObject>
#include <QString>
#include <QVariantList>

// The recognition-engine card: the local or the cloud tab, and the cloud engine's model type,
// output language and "over over" key. A tab press always stores its choice, loads or drops the
// on-device model and rebuilds the status menu; the pickers and the switch write only a value
// that differs from the one shown. Whether the on-device model is installed is read with the tabs
// and after each download. Main thread only.
class EngineSettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool useLocalASR READ useLocalASR NOTIFY useLocalASRChanged)
    // The on-device model's file is there: only then is the local tab's engine in use.
    Q_PROPERTY(bool localModelInstalled READ localModelInstalled NOTIFY useLocalASRChanged)
    Q_PROPERTY(QString recognitionLanguage READ recognitionLanguage NOTIFY recognitionLanguageChanged)
    Q_PROPERTY(QString outputLanguage READ outputLanguage NOTIFY outputLanguageChanged)
    Q_PROPERTY(bool enableOverOver READ enableOverOver NOTIFY enableOverOverChanged)
    Q_PROPERTY(QString overOverKeyType READ overOverKeyType NOTIFY overOverKeyTypeChanged)
    // [{value, label}] in list order.
    Q_PROPERTY(QVariantList recognitionLanguageOptions READ recognitionLanguageOptions CONSTANT)
    Q_PROPERTY(QVariantList outputLanguageOptions READ outputLanguageOptions CONSTANT)
    Q_PROPERTY(QVariantList overOverKeyTypeOptions READ overOverKeyTypeOptions CONSTANT)

public:
    explicit EngineSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent = nullptr);

    bool useLocalASR() const { return m_useLocalASR; }
    bool localModelInstalled() const { return m_localModelInstalled; }
    QString recognitionLanguage() const { return m_recognitionLanguage; }
    QString outputLanguage() const { return m_outputLanguage; }
    bool enableOverOver() const { return m_enableOverOver; }
    QString overOverKeyType() const { return m_overOverKeyType; }
    QVariantList recognitionLanguageOptions() const;
    // "默认语言" first; an output language coded "default" is not listed twice.
    QVariantList outputLanguageOptions() const;
    QVariantList overOverKeyTypeOptions() const;

    Q_INVOKABLE void selectLocalEngine();
    Q_INVOKABLE void selectCloudEngine();
    Q_INVOKABLE void chooseRecognitionLanguage(const QString& value);
    Q_INVOKABLE void chooseOutputLanguage(const QString& value);
    Q_INVOKABLE void setOverOver(bool on);
    Q_INVOKABLE void chooseOverOverKeyType(const QString& value);

    // The tabs follow the stored key again (the page came on screen).
    void reloadUseLocalASR();

Q_SIGNALS:
    void useLocalASRChanged();
    void recognitionLanguageChanged();
    void outputLanguageChanged();
    void enableOverOverChanged();
    void overOverKeyTypeChanged();

private:
    void switchEngine(bool local);
    void setUseLocalASR(bool on);
    void readModelInstalled();
    // Writes value under key when it differs from member, which then takes it.
    void choose(QString& member, const QString& value, const QString& key, void (EngineSettingsViewModel::*changed)());

    const SettingsDependencies& m_dependencies;
    QString m_recognitionLanguage;
    QString m_outputLanguage;
    bool m_enableOverOver = false;
    QString m_overOverKeyType;
    bool m_useLocalASR = false;
    bool m_localModelInstalled = false;
};
