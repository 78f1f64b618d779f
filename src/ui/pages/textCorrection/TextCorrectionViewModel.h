#pragma once

#include "api/TextCorrectionGroup.h"
#include "base/Result.h"
#include "util/LatestRequest.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

class GroupEditorViewModel;
class LoginScope;
class Workspace;

// The model of the text-correction page, shared by its list, its detail level and its two group
// sheets: the user's groups as the server lists them for "macos", and the feature switch
// DictationSettings::TextCorrectionEnabledKey (read once, here). The list changes only by a whole reload.
//
// The groups are the signed-in login's: when the user signs out ("LoginClearedNotification")
// the list goes and an open editing sheet closes, and once someone has signed in
// ("LoginSuccessNotification") the list is loaded again. A reply to a load or a deletion started
// under a login that is gone (LoginScope) changes nothing and only writes its log line.
//
// Main thread only. Server replies hop to the main thread; one that arrives after the model is
// gone changes nothing and only writes its log lines. A group-list reply older than one already
// applied changes nothing either, and isLoading stays true until the newest load has answered.
class TextCorrectionViewModel : public QObject {
    Q_OBJECT
    // The listed groups that have an id, in the server's order, one map each: "id", "name",
    // "prompt", "isPreset", "typeLabel" ("系统预设" or "自定义"), "appCountText" ("3 个应用") and
    // "apps" (maps with "appID" and "appName").
    Q_PROPERTY(QVariantList groups READ groupRows NOTIFY groupsChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The last failed load's or deletion's description; empty when there is none.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // The model of the open group sheet (a GroupEditorViewModel), or null.
    Q_PROPERTY(QObject* groupSheet READ groupSheetObject NOTIFY groupSheetChanged)

public:

    // The picker of the group sheets lists the workspace's applications; it outlives the model.
    explicit TextCorrectionViewModel(Workspace& workspace, QObject* parent = nullptr);
    // The desktop's own workspace.
    explicit TextCorrectionViewModel(QObject* parent = nullptr);
    ~TextCorrectionViewModel() override;

    QList<TextCorrectionGroup> groups() const { return m_groups; }
    QVariantList groupRows() const;
    // The first group of the last applied load.
    std::optional<TextCorrectionGroup> selectedGroup() const { return m_selectedGroup; }
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled);
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    GroupEditorViewModel* groupSheet() const;
    QObject* groupSheetObject() const;

    Q_INVOKABLE void loadData();
    // Stores the switch's new state as a Boolean (isEnabled is the switch's own business).
    Q_INVOKABLE void toggleFeature(bool enabled);
    // Deletes the group on the server, then reloads; a group without an id is left alone.
    void deleteGroup(const TextCorrectionGroup& group);
    // The same for the first listed group with that id.
    Q_INVOKABLE void deleteGroupWithId(const QString& groupId);

    // A fresh sheet model for a new group, or for the listed group with that id as it is now.
    // One sheet at a time: opening replaces the open one.
    Q_INVOKABLE void openCreateSheet();
    Q_INVOKABLE void openEditSheet(const QString& groupId);
    // Drops the sheet's model; a request it sent still runs, and a success still reloads.
    Q_INVOKABLE void closeSheet();

Q_SIGNALS:
    void groupsChanged();
    void isEnabledChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void groupSheetChanged();

private:
    void handleLoad(LatestRequest::Ticket ticket, const LoginScope& login, const Result<QList<TextCorrectionGroup>>& result);
    void dropSignedOutGroups();
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    std::optional<TextCorrectionGroup> listedGroup(const QString& groupId) const;
    void replaceSheet(GroupEditorViewModel* sheet);

    Workspace& m_workspace;
    QList<TextCorrectionGroup> m_groups;
    std::optional<TextCorrectionGroup> m_selectedGroup;
    bool m_isEnabled = false;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    LatestRequest m_loads; // the newest load whose reply the list shows is the applied one
    QPointer<GroupEditorViewModel> m_groupSheet; // a child of the model
};
