/*
 * Holds the name, prompt and apps of one sheet, derives from them whether saving is possible, and
 * carries a save to the service and back. The setters of these three signal their field, then call
 * updateCanSave(), which signals derived values only when they changed. A save goes from save()
 * through send(), which marks it running, to handleResult(), which ends it.
 */
#include "GroupEditorViewModel.h"

#include "api/APIResponseError.h"
#include "api/TextCorrectionService.h"
#include "base/Dispatch.h"
#include "ui/pages/textCorrection/AppPickerViewModel.h"
#include "ui/pages/textCorrection/TextCorrectionViewModel.h"
#include "util/Logger.h"

#include <QVariantMap>

GroupEditorViewModel::GroupEditorViewModel(TextCorrectionViewModel* pageModel, std::optional<TextCorrectionGroup> group,
                                           Workspace& workspace, QObject* parent)
    : QObject(parent), m_pageModel(pageModel), m_group(std::move(group)), m_workspace(workspace)
{
    if (m_group) {
        m_groupName = m_group->name;
        m_prompt = m_group->prompt;
        m_apps = m_group->apps;
    }
    // Seeds the last announced values. Without this, a complete group would start with m_canSave
    // false; clearing its name would make canSave() false too, and no signal would tell QML to
    // disable saving.
    m_canSave = canSave();
    m_saveHint = saveHint();
}

GroupEditorViewModel::~GroupEditorViewModel() = default;

void GroupEditorViewModel::setGroupName(const QString& name)
{
    if (name == m_groupName)
        return;
    m_groupName = name;
    Q_EMIT groupNameChanged();
    updateCanSave();
}

void GroupEditorViewModel::setPrompt(const QString& prompt)
{
    if (prompt == m_prompt)
        return;
    m_prompt = prompt;
    Q_EMIT promptChanged();
    updateCanSave();
}

// Signals even for an equal list, unlike the other two setters. The picker's toggles and
// removeApp() both arrive here.
void GroupEditorViewModel::setApps(QList<TextCorrectionGroupApp> apps)
{
    m_apps = std::move(apps);
    Q_EMIT appsChanged();
    updateCanSave();
}

QVariantList GroupEditorViewModel::appRows() const
{
    QVariantList rows;
    for (const TextCorrectionGroupApp& app : m_apps)
        rows.append(QVariantMap{{QStringLiteral("appID"), app.appID}, {QStringLiteral("appName"), app.appName}});
    return rows;
}

bool GroupEditorViewModel::canSave() const
{
    // Computed afresh; m_canSave is only the value last announced.
    return saveHint().isEmpty() && !m_isSaving;
}

QString GroupEditorViewModel::saveHint() const
{
    if (m_groupName.isEmpty())
        return QStringLiteral("请填写分组名称");
    if (m_prompt.isEmpty())
        return QStringLiteral("请填写提示词");
    if (m_apps.isEmpty())
        return QStringLiteral("请至少选择一个应用");
    return {};
}

AppPickerViewModel* GroupEditorViewModel::appPicker() const
{
    return m_appPicker.data();
}

QObject* GroupEditorViewModel::appPickerObject() const
{
    // The conversion to QObject* needs the full picker type, which the header only declares.
    return m_appPicker.data();
}

void GroupEditorViewModel::save()
{
    if (m_isSaving)
        return;
    if (!m_group)
        return createGroup();
    if (m_group->id)
        updateGroup(*m_group->id);
}

void GroupEditorViewModel::createGroup()
{
    // The lambda may use this because send() calls it before returning; the completion it passes
    // on holds only guarded pointers.
    send(TextCorrectionRefusal::Create, [this](std::function<void(Result<bool>)> completion) {
        TextCorrectionService::shared().createGroup(m_groupName, m_prompt, m_apps, TextCorrectionGroupApp::OsType,
                                                    std::move(completion));
    });
}

void GroupEditorViewModel::updateGroup(const QString& groupId)
{
    send(TextCorrectionRefusal::Update, [this, groupId](std::function<void(Result<bool>)> completion) {
        TextCorrectionService::shared().updateGroup(groupId, m_groupName, m_prompt, m_apps, std::move(completion));
    });
}

void GroupEditorViewModel::send(TextCorrectionRefusal::Operation operation,
                                const std::function<void(std::function<void(Result<bool>)>)>& call)
{
    // Set before the call, so that a second save() is ignored from here until handleResult() runs.
    setSaving(true);
    QPointer<GroupEditorViewModel> sheet(this);
    // Guarded separately from the sheet, so that the page can still reload once the sheet is gone.
    QPointer<TextCorrectionViewModel> pageModel(m_pageModel);
    call([sheet, pageModel, operation](Result<bool> result) {
        // The guarded pointers are tested only inside the posted call, on the main thread where
        // both objects live.
        Dispatch::mainAsync([sheet, pageModel, operation, result = std::move(result)] {
            handleResult(sheet, pageModel, operation, result);
        });
    });
}

// Static, since it must also run without a sheet. A reply of true is the one success; false and an
// error both end in the failure branch.
void GroupEditorViewModel::handleResult(QPointer<GroupEditorViewModel> sheet, QPointer<TextCorrectionViewModel> pageModel,
                                        TextCorrectionRefusal::Operation operation, const Result<bool>& result)
{
    if (result.ok() && result.value()) {
        if (pageModel)
            pageModel->loadData();
        if (sheet) {
            sheet->setSaving(false);
            Q_EMIT sheet->dismissRequested();
        }
        return;
    }
    // A false reply carries no error of its own, so one is made from the operation; a real error
    // passes through unchanged.
    const Error error = result.ok() ? TextCorrectionRefusal::error(operation) : result.error();
    if (result.ok()) {
        // The service logged the false reply as a success; it is this call's failure.
        VLOG_ERROR(QStringLiteral("[TextCorrection] ") + TextCorrectionRefusal::verb(operation) + QStringLiteral("分组失败: ")
                   + APIResponseError::textualForm(error));
    }
    // Tested only after the logging, so a refused change is logged even when the sheet has closed.
    if (!sheet)
        return;
    sheet->setSaving(false);
    sheet->m_errorMessage = error.localizedDescription();
    Q_EMIT sheet->errorMessageChanged();
}

void GroupEditorViewModel::removeApp(const QString& appID)
{
    QList<TextCorrectionGroupApp> apps = m_apps;
    // Works on a copy, so an unknown id neither touches m_apps nor signals.
    if (apps.removeIf([&](const TextCorrectionGroupApp& app) { return app.appID == appID; }) > 0)
        setApps(std::move(apps));
}

void GroupEditorViewModel::openAppPicker()
{
    // Keeps at most one picker current.
    closeAppPicker();
    // The picker is a child of the sheet, which therefore outlives it.
    m_appPicker = new AppPickerViewModel(
        {
            .read = [this] { return m_apps; },
            .write = [this](QList<TextCorrectionGroupApp> apps) { setApps(std::move(apps)); },
        },
        m_workspace, this);
    // Loaded before the signal, so QML finds the rows filled when it first reads the picker.
    m_appPicker->loadInstalledApps();
    Q_EMIT appPickerChanged();
}

void GroupEditorViewModel::closeAppPicker()
{
    if (!m_appPicker)
        return;
    m_appPicker->deleteLater(); // QML may still read it while the picker closes
    // Cleared by hand: the guarded pointer would go null only at the later deletion, and the
    // signal must already show null.
    m_appPicker = nullptr;
    Q_EMIT appPickerChanged();
}

void GroupEditorViewModel::setSaving(bool saving)
{
    m_isSaving = saving;
    updateCanSave();
}

void GroupEditorViewModel::updateCanSave()
{
    // Hint and flag are compared separately. With a name but no prompt or apps, entering a prompt
    // moves the hint to "请至少选择一个应用" while canSave stays false; starting a save changes only
    // canSave.
    if (saveHint() != m_saveHint) {
        m_saveHint = saveHint();
        Q_EMIT saveHintChanged();
    }
    if (canSave() == m_canSave)
        return;
    // Stored before the signal, so a handler that changes a field compares against the new value.
    m_canSave = canSave();
    Q_EMIT canSaveChanged();
}
