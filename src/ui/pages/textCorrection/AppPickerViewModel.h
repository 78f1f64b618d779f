#pragma once

#include "api/TextCorrectionGroupApp.h"
#include "platform/x11/Workspace.h"

#include <QAbstractListModel>
#include <QString>

#include <functional>

// The application picker of the group sheets: the running applications, one per identifier,
// sorted by name, narrowed by the search text; pressing a row toggles its application in the
// caller's list at once (there is nothing to confirm or undo). Nothing here starts a program or
// reads how one is started: an application is only its identifier, name and icon.
//
// Rows (roles): "bundleID", "appName", "processIdentifier", "isSelected", "iconSource" (an
// image://appicon/ address, empty without an icon) and "showsRow" (false for an application
// without a name, which is listed but cannot be chosen).
//
// Main thread only.
class AppPickerViewModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)

public:
    enum Role {
        BundleIdRole = Qt::UserRole + 1,
        AppNameRole,
        ProcessIdentifierRole,
        IsSelectedRole,
        IconSourceRole,
        ShowsRowRole,
    };

    // The caller's list of chosen applications, read and written in place.
    struct ChosenApps {
        std::function<QList<TextCorrectionGroupApp>()> read;
        std::function<void(QList<TextCorrectionGroupApp>)> write;
    };

    // The workspace outlives the picker.
    AppPickerViewModel(ChosenApps chosenApps, Workspace& workspace, QObject* parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    // Builds the list anew from the workspace's running applications: those with an identifier,
    // the first of each identifier, sorted by name (NFC, then by Unicode scalar values; a missing
    // name sorts first).
    Q_INVOKABLE void loadInstalledApps();
    QList<RunningApplication> installedApps() const { return m_installedApps; }
    // All of installedApps for an empty search text, else those whose lower-cased name or
    // identifier holds the lower-cased text (not trimmed).
    QList<RunningApplication> filteredApps() const { return m_filteredApps; }

    // Removes every chosen app with that id, or appends one ("macos") when there is none.
    Q_INVOKABLE void toggleApp(const QString& bundleID, const QString& appName);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void searchTextChanged();

private:
    void refilter();
    bool isSelected(const QString& bundleID) const;

    ChosenApps m_chosenApps;
    Workspace& m_workspace;
    QString m_searchText;
    QList<RunningApplication> m_installedApps;
    QList<RunningApplication> m_filteredApps;
};
