#pragma once

#include "api/TextCorrectionGroup.h"
#include "base/Result.h"
#include "ui/pages/textCorrection/TextCorrectionRefusal.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class AppPickerViewModel;
class TextCorrectionViewModel;
class Workspace;

// The model of one opening of a group sheet: a new group ("新建分组"), or the edit of one group
// ("编辑分组"), which starts from the group's name, prompt and apps. Nothing reaches the server
// before save(); after a success the page's model reloads and dismissRequested() asks the sheet to
// close; a failure (a false reply included) shows its description until the sheet closes.
//
// Main thread only. A request outlives the sheet: its success still reloads the page's model if
// that is still there; anything else of a reply after the sheet is gone is dropped.
class GroupEditorViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool editsGroup READ editsGroup CONSTANT)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    // The chosen applications in order, one map each: "appID" and "appName".
    Q_PROPERTY(QVariantList apps READ appRows NOTIFY appsChanged)
    // Name, prompt (blanks count) and at least one app, and no request running.
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    // What saving still waits for, the first in the sheet's order: "请填写分组名称", "请填写提示词",
    // "请至少选择一个应用"; empty once all three are there.
    Q_PROPERTY(QString saveHint READ saveHint NOTIFY saveHintChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // The open application picker (an AppPickerViewModel), or null.
    Q_PROPERTY(QObject* appPicker READ appPickerObject NOTIFY appPickerChanged)

public:
    // pageModel is asked to reload after a success; group is the one edited, none to create one.
    GroupEditorViewModel(TextCorrectionViewModel* pageModel, std::optional<TextCorrectionGroup> group,
                         Workspace& workspace, QObject* parent = nullptr);
    ~GroupEditorViewModel() override;

    bool editsGroup() const { return m_group.has_value(); }
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString& name);
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    QList<TextCorrectionGroupApp> apps() const { return m_apps; }
    void setApps(QList<TextCorrectionGroupApp> apps);
    QVariantList appRows() const;
    bool canSave() const;
    QString saveHint() const;
    bool isSaving() const { return m_isSaving; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    AppPickerViewModel* appPicker() const;
    QObject* appPickerObject() const;

    // "保存": creates the group, or updates the edited one (nothing for a group without an id).
    // Ignored while a request runs.
    Q_INVOKABLE void save();
    // Removes every chosen app with that id.
    Q_INVOKABLE void removeApp(const QString& appID);
    // A fresh picker that toggles apps of this sheet directly; closing it keeps every toggle.
    Q_INVOKABLE void openAppPicker();
    Q_INVOKABLE void closeAppPicker();

Q_SIGNALS:
    void groupNameChanged();
    void promptChanged();
    void appsChanged();
    void canSaveChanged();
    void saveHintChanged();
    void errorMessageChanged();
    void appPickerChanged();
    void dismissRequested();

private:
    void createGroup();
    void updateGroup(const QString& groupId);
    // Sends through the service's call, then hands its reply to handleResult on the main thread.
    void send(TextCorrectionRefusal::Operation operation,
              const std::function<void(std::function<void(Result<bool>)>)>& call);
    static void handleResult(QPointer<GroupEditorViewModel> sheet, QPointer<TextCorrectionViewModel> pageModel,
                             TextCorrectionRefusal::Operation operation, const Result<bool>& result);
    void setSaving(bool saving);
    void updateCanSave();

    QPointer<TextCorrectionViewModel> m_pageModel;
    std::optional<TextCorrectionGroup> m_group;
    Workspace& m_workspace;
    QString m_groupName;
    QString m_prompt;
    QList<TextCorrectionGroupApp> m_apps;
    bool m_isSaving = false;
    bool m_canSave = false;
    QString m_saveHint;
    std::optional<QString> m_errorMessage;
    QPointer<AppPickerViewModel> m_appPicker; // a child of the sheet
};
