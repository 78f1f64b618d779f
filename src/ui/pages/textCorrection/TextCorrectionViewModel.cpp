/*
 * Keeps the page's list of correction groups in step with the server and the signed-in user. Every
 * request goes out with a snapshot of the login, and a load also takes a ticket; the reply hops to
 * the main thread and is checked against both before it touches any member. A successful deletion
 * never edits the list itself but starts a new load, so handleLoad is the one place where groups
 * come in. Rows given to QML carry an id, which the page hands back to edit or delete a group.
 */
#include "TextCorrectionViewModel.h"

#include "api/APIResponseError.h"
#include "api/TextCorrectionService.h"
#include "base/Dispatch.h"
#include "base/NotificationCenter.h"
#include "platform/x11/Workspace.h"
#include "services/LoginScope.h"
#include "ui/pages/textCorrection/GroupEditorViewModel.h"
#include "ui/pages/textCorrection/TextCorrectionRefusal.h"
#include "util/DictationSettings.h"
#include "util/LogText.h"
#include "util/Logger.h"
#include "util/NotificationNames.h"
#include "util/SettingsManager.h"

#include <QVariantMap>

namespace {

QVariantList appRows(const QList<TextCorrectionGroupApp>& apps)
{
    QVariantList rows;
    for (const TextCorrectionGroupApp& app : apps)
        rows.append(QVariantMap{{QStringLiteral("appID"), app.appID}, {QStringLiteral("appName"), app.appName}});
    return rows;
}

void logGroups(const QList<TextCorrectionGroup>& groups)
{
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const TextCorrectionGroup& group = groups[i];
        VLOG_INFO(QStringLiteral("[TextCorrection] 分组[") + QString::number(i) + QStringLiteral("]: name=") + group.name
                  + QStringLiteral(", apps=") + QString::number(group.apps.size()) + QStringLiteral(", prompt=")
                  + LogText::length(group.prompt));
    }
    VLOG_INFO(QStringLiteral("[TextCorrection] 成功加载 ") + QString::number(groups.size()) + QStringLiteral(" 个分组"));
}

} // namespace

// Nothing is loaded here: the first list comes from a call to loadData or from the next
// LoginSuccess notification.
TextCorrectionViewModel::TextCorrectionViewModel(Workspace& workspace, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_isEnabled(SettingsManager::defaults().boolean(DictationSettings::TextCorrectionEnabledKey))
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.observe(NotificationNames::LoginCleared, this, [this](const QVariantMap&) { dropSignedOutGroups(); });
    center.observe(NotificationNames::LoginSuccess, this, [this](const QVariantMap&) { loadData(); });
}

TextCorrectionViewModel::TextCorrectionViewModel(QObject* parent) : TextCorrectionViewModel(Workspace::shared(), parent)
{
}

TextCorrectionViewModel::~TextCorrectionViewModel() = default;

QVariantList TextCorrectionViewModel::groupRows() const
{
    QVariantList rows;
    for (const TextCorrectionGroup& group : m_groups) {
        // Deleting and editing find a group by its id, so a row without one could not be acted on;
        // the dereference below also needs the optional to hold a value.
        if (!group.id)
            continue;
        const bool preset = group.type == QStringLiteral("preset");
        rows.append(QVariantMap{
            {QStringLiteral("id"), *group.id},
            {QStringLiteral("name"), group.name},
            {QStringLiteral("prompt"), group.prompt},
            {QStringLiteral("isPreset"), preset},
            {QStringLiteral("typeLabel"), preset ? QStringLiteral("系统预设") : QStringLiteral("自定义")},
            {QStringLiteral("appCountText"), QString::number(group.apps.size()) + QStringLiteral(" 个应用")},
            {QStringLiteral("apps"), appRows(group.apps)},
        });
    }
    return rows;
}

// Changes only the value in memory and leaves the setting alone. toggleFeature does the reverse:
// it stores the setting and leaves m_isEnabled alone, so a caller that wants both must call both.
void TextCorrectionViewModel::setIsEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged();
}

GroupEditorViewModel* TextCorrectionViewModel::groupSheet() const
{
    return m_groupSheet.data();
}

QObject* TextCorrectionViewModel::groupSheetObject() const
{
    return m_groupSheet.data();
}

void TextCorrectionViewModel::loadData()
{
    // The ticket is taken before the request leaves, so replies are ranked by when their loads
    // started and not by when they arrive. If loads 1 and 2 start in turn and 2 is applied first,
    // the late reply to 1 is turned away in handleLoad.
    const LatestRequest::Ticket ticket = m_loads.start();
    const LoginScope login = LoginScope::current();
    setLoading(true);
    setErrorMessage(std::nullopt);
    // A raw this could dangle by the time the reply comes. The pointer is tested only after the
    // hop, on the thread where the model lives and is destroyed, so the model cannot vanish
    // between the test and the call.
    QPointer<TextCorrectionViewModel> guard(this);
    TextCorrectionService::shared().getGroups(TextCorrectionGroupApp::OsType, [guard, ticket, login](Result<QList<TextCorrectionGroup>> result) {
        Dispatch::mainAsync([guard, ticket, login, result = std::move(result)] {
            if (guard) {
                guard->handleLoad(ticket, login, result);
            } else if (!result.ok()) {
                VLOG_ERROR(QStringLiteral("[TextCorrection] 获取分组失败: ") + APIResponseError::textualForm(result.error()));
            } else {
                logGroups(result.value());
            }
        });
    });
}

void TextCorrectionViewModel::handleLoad(LatestRequest::Ticket ticket, const LoginScope& login,
                                         const Result<QList<TextCorrectionGroup>>& result)
{
    // A reply older than the list shown would bring back what a later reply no longer lists.
    const bool current = m_loads.isCurrent(ticket);
    // This comes before the login check on purpose: when the newest load belongs to a login that
    // has gone, its reply must still end the loading state, or isLoading would stay true until
    // another load.
    if (m_loads.isNewest(ticket))
        setLoading(false);
    if (!login.isCurrent()) {
        VLOG_INFO(QStringLiteral("[TextCorrection] 登录已变更，丢弃上一个登录的分组"));
        return;
    }
    if (!result.ok()) {
        // A failure keeps the list on screen and is not marked as applied; only its message is
        // shown, and only when no later reply has been applied.
        if (current)
            setErrorMessage(result.error().localizedDescription());
        VLOG_ERROR(QStringLiteral("[TextCorrection] 获取分组失败: ") + APIResponseError::textualForm(result.error()));
        return;
    }
    if (current) {
        m_loads.markApplied(ticket);
        m_groups = result.value();
        // Every applied load moves the selection back to the first group. The empty case is split
        // off because first() must not be called on an empty list. Both members are set before the
        // signal, so a slot sees a matching pair.
        m_selectedGroup = m_groups.isEmpty() ? std::nullopt : std::optional(m_groups.first());
        Q_EMIT groupsChanged();
    }
    // Reached by outdated successes too, which are logged though they changed nothing.
    logGroups(result.value());
}

void TextCorrectionViewModel::toggleFeature(bool enabled)
{
    SettingsManager::set(SettingsStore::Value(enabled), DictationSettings::TextCorrectionEnabledKey);
    VLOG_INFO(QStringLiteral("[TextCorrection] 功能开关: ") + (enabled ? QStringLiteral("true") : QStringLiteral("false")));
}

void TextCorrectionViewModel::deleteGroup(const TextCorrectionGroup& group)
{
    if (!group.id)
        return;
    QPointer<TextCorrectionViewModel> guard(this);
    const LoginScope login = LoginScope::current();
    TextCorrectionService::shared().deleteGroup(*group.id, [guard, login](Result<bool> result) {
        Dispatch::mainAsync([guard, login, result = std::move(result)] {
            // The page shows another login now, or none: the reply is not its business.
            const bool forThisPage = guard && login.isCurrent();
            // A reply has three outcomes: ok with true means deleted, ok with false means the
            // request went through but the group was not deleted, and not ok carries its own
            // error. The second has no error of its own, so one is made from TextCorrectionRefusal
            // below.
            if (result.ok() && result.value()) {
                VLOG_INFO(QStringLiteral("[TextCorrection] 删除分组成功"));
                // The reload also clears an earlier error message, as loadData resets it at the
                // start.
                if (forThisPage)
                    guard->loadData();
                return;
            }
            const Error error = result.ok() ? TextCorrectionRefusal::error(TextCorrectionRefusal::Delete) : result.error();
            if (forThisPage)
                guard->setErrorMessage(error.localizedDescription());
            VLOG_ERROR(QStringLiteral("[TextCorrection] 删除分组失败: ") + APIResponseError::textualForm(error));
        });
    });
}

void TextCorrectionViewModel::deleteGroupWithId(const QString& groupId)
{
    // listedGroup returns a copy, so the group passed on does not depend on m_groups staying
    // unchanged. An unknown id does nothing.
    if (const auto group = listedGroup(groupId))
        deleteGroup(*group);
}

void TextCorrectionViewModel::openCreateSheet()
{
    // The last argument makes this model the QObject parent, so a sheet still open when the model
    // is destroyed goes with it.
    replaceSheet(new GroupEditorViewModel(this, std::nullopt, m_workspace, this));
}

void TextCorrectionViewModel::openEditSheet(const QString& groupId)
{
    if (const auto group = listedGroup(groupId))
        replaceSheet(new GroupEditorViewModel(this, *group, m_workspace, this));
}

void TextCorrectionViewModel::closeSheet()
{
    replaceSheet(nullptr);
}

void TextCorrectionViewModel::dropSignedOutGroups()
{
    // Loads under way are not cancelled here; their replies fail the login check in handleLoad and
    // so cannot refill the cleared list.
    m_groups.clear();
    m_selectedGroup.reset();
    Q_EMIT groupsChanged();
    setErrorMessage(std::nullopt);
    // A new group's sheet holds only what the user typed; an edited one holds the group.
    if (m_groupSheet && m_groupSheet->editsGroup())
        closeSheet();
}

// Opening, swapping and closing all pass through here, with null for closing. The signal goes out
// on every call, even if there was no sheet before and none after.
void TextCorrectionViewModel::replaceSheet(GroupEditorViewModel* sheet)
{
    if (m_groupSheet)
        m_groupSheet->deleteLater(); // QML may still read it while the sheet closes
    m_groupSheet = sheet;
    Q_EMIT groupSheetChanged();
}

std::optional<TextCorrectionGroup> TextCorrectionViewModel::listedGroup(const QString& groupId) const
{
    for (const TextCorrectionGroup& group : m_groups) {
        // An empty optional never equals a plain value, so a group without an id is not matched
        // even by an empty groupId.
        if (group.id == groupId)
            return group;
    }
    return std::nullopt;
}

void TextCorrectionViewModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void TextCorrectionViewModel::setErrorMessage(std::optional<QString> message)
{
    // Two empty optionals compare equal, so clearing an error that is not there emits nothing.
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}
