#pragma once

#include "services/PermissionReader.h"
#include "ui/settings/SettingsDependencies.h"

#include "util/LatestRequest.h"

#include <QObject>
#include <QString>
#include <QVariantList>

// The permission card and the folder card: whether accessibility and the microphone are granted
// and which desktop services are missing (read off the main thread, each read taking up to about
// a second), the onboarding sheet they
// open, and the documents folder with its copy and open buttons. Main thread only; results and
// delayed resets reach a view model that has gone no more, and a re-check's answer is never
// overwritten by the slower answer of an earlier one.
class PermissionSettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool accessibilityEnabled READ accessibilityEnabled NOTIFY accessibilityEnabledChanged)
    Q_PROPERTY(bool microphoneEnabled READ microphoneEnabled NOTIFY microphoneEnabledChanged)
    Q_PROPERTY(bool showPermissionGuide READ showPermissionGuide NOTIFY permissionGuideChanged)
    Q_PROPERTY(QString permissionGuideStartStep READ permissionGuideStartStep NOTIFY permissionGuideChanged)
    Q_PROPERTY(QVariantList missingServices READ missingServices NOTIFY missingServicesChanged)
    Q_PROPERTY(QString directoryPath READ directoryPath CONSTANT)
    Q_PROPERTY(bool directoryPathCopied READ directoryPathCopied NOTIFY directoryPathCopiedChanged)

public:
    static constexpr std::chrono::milliseconds CopiedIndicatorDuration{2000};

    explicit PermissionSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent = nullptr);

    bool accessibilityEnabled() const { return m_accessibilityEnabled; }
    bool microphoneEnabled() const { return m_microphoneEnabled; }
    bool showPermissionGuide() const { return m_showPermissionGuide; }
    QString permissionGuideStartStep() const { return m_permissionGuideStartStep; }
    QString directoryPath() const { return m_directoryPath; }
    bool directoryPathCopied() const { return m_directoryPathCopied; }
    // One {"title", "consequence"} map per missing service (MissingDesktopServices).
    QVariantList missingServices() const { return m_missingServices; }

    // Starts the reads and returns; each result replaces only its own value when it arrives.
    Q_INVOKABLE void refreshPermissionStatus();
    // "accessibility" or "microphone": the onboarding opens at that step.
    Q_INVOKABLE void openPermissionGuide(const QString& step);
    // The sheet closed, by the flow or by the user.
    Q_INVOKABLE void permissionGuideClosed();
    Q_INVOKABLE void copyDirectoryPath();
    Q_INVOKABLE void openDirectory();

Q_SIGNALS:
    void accessibilityEnabledChanged();
    void microphoneEnabledChanged();
    void permissionGuideChanged();
    void directoryPathCopiedChanged();
    void missingServicesChanged();

private:
    void setAccessibilityEnabled(bool enabled);
    void setMicrophoneEnabled(bool enabled);
    void setDirectoryPathCopied(bool copied);
    void readMissingServices();

    const SettingsDependencies& m_dependencies;
    PermissionReader m_reader;
    bool m_accessibilityEnabled = false;
    bool m_microphoneEnabled = false;
    bool m_showPermissionGuide = false;
    QString m_permissionGuideStartStep = QStringLiteral("welcome");
    const QString m_directoryPath;
    bool m_directoryPathCopied = false;
    QVariantList m_missingServices;
    LatestRequest m_missingServicesReads;
};
