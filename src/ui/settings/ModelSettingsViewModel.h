#pragma once

#include "ui/settings/LocalModelListModel.h"
#include "ui/settings/ModelDownloadState.h"
#include "ui/settings/SettingsDependencies.h"

#include <QObject>
#include <QString>

// The local engine's model cards: the catalogue (read afresh on load()), the shared download
// state, and the alert that ends a download. The alert is this page's when the download ends
// while it exists; the catalogue is read again only after a success's alert is closed.
// Main thread only.
class ModelSettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* models READ models CONSTANT)
    Q_PROPERTY(QObject* downloadState READ downloadState CONSTANT)
    Q_PROPERTY(bool alertVisible READ alertVisible NOTIFY alertChanged)
    Q_PROPERTY(bool alertIsWarning READ alertIsWarning NOTIFY alertChanged)
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY alertChanged)
    Q_PROPERTY(QString alertText READ alertText NOTIFY alertChanged)

public:
    explicit ModelSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent = nullptr);

    LocalModelListModel* models() { return &m_models; }
    ModelDownloadState* downloadState() const { return m_dependencies.downloads; }
    bool alertVisible() const { return m_alertVisible; }
    bool alertIsWarning() const { return m_alertIsWarning; }
    QString alertTitle() const { return m_alertTitle; }
    QString alertText() const { return m_alertText; }

    // Reads the catalogue afresh and logs it.
    Q_INVOKABLE void load();
    Q_INVOKABLE void download(int row);
    // Opens the row's folder when it is an existing folder.
    Q_INVOKABLE void openFolder(int row);
    Q_INVOKABLE void copyPath(int row);
    // The user closed the alert: after a success the catalogue is read again and every card
    // checks its state.
    Q_INVOKABLE void closeAlert();

Q_SIGNALS:
    void alertChanged();

private:
    void downloadFinished(bool succeeded, const QString& detail);
    QString modelPath(int row) const;

    const SettingsDependencies& m_dependencies;
    LocalModelListModel m_models;
    bool m_alertVisible = false;
    bool m_alertIsWarning = false;
    QString m_alertTitle;
    QString m_alertText;
    bool m_reloadAfterAlert = false;
};
