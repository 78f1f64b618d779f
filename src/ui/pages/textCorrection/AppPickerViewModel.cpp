/*
 * Turns the running applications into one sorted list, derives the visible rows from it and the
 * search text, and flips membership in a list the caller owns. Loading and a changed search text
 * both end in refilter(), which alone rewrites the rows, inside a model reset. No selection is
 * stored here: data() asks the caller's list, so a toggle writes that list first and then
 * announces the row.
 */
#include "AppPickerViewModel.h"

#include "ui/pages/textCorrection/RunningAppIcons.h"

#include <QSet>

#include <algorithm>

namespace {

// Names ordered by their Unicode scalar values after canonical composition: "Z" < "a" < "中" <
// "Ａ" < "𠀀" (UTF-16 units would put the last before the fourth).
QList<uint> sortKey(const QString& name)
{
    // Composition turns "e" followed by U+0301 into the single value U+00E9, so both spellings of
    // "é" get the same key.
    return name.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

AppPickerViewModel::AppPickerViewModel(ChosenApps chosenApps, Workspace& workspace, QObject* parent)
    : QAbstractListModel(parent), m_chosenApps(std::move(chosenApps)), m_workspace(workspace)
{
}

void AppPickerViewModel::setSearchText(const QString& text)
{
    // Unchanged text must not reach refilter(): its reset makes attached views rebuild their rows.
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    refilter();
}

void AppPickerViewModel::loadInstalledApps()
{
    QList<RunningApplication> applications;
    QSet<QString> seen;
    QHash<QString, QIcon> icons;
    for (RunningApplication& application : m_workspace.runningApplications()) {
        const QString id = application.bundleIdentifier;
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        // The icon is copied out before the application is moved from below; one without an icon
        // gets no entry.
        if (!application.icon.isNull())
            icons.insert(id, application.icon);
        applications.append(std::move(application));
    }
    QList<std::pair<QList<uint>, RunningApplication>> keyed;
    keyed.reserve(applications.size());
    for (RunningApplication& application : applications)
        keyed.append({sortKey(application.localizedName), std::move(application)});
    // Compares the keys alone; stability keeps applications of equal name in the workspace's
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_installedApps.clear();
    for (auto& [key, application] : keyed)
        m_installedApps.append(std::move(application));
    // Comes before refilter(), whose reset makes views ask for icon addresses that this store has
    // to answer.
    RunningAppIcons::replace(std::move(icons));
    refilter();
}

void AppPickerViewModel::refilter()
{
    beginResetModel();
    if (m_searchText.isEmpty()) {
        m_filteredApps = m_installedApps;
    } else {
        const QString wanted = m_searchText.toLower();
        m_filteredApps.clear();
        for (const RunningApplication& application : m_installedApps) {
            if (application.localizedName.toLower().contains(wanted)
                || application.bundleIdentifier.toLower().contains(wanted))
                m_filteredApps.append(application);
        }
    }
    endResetModel();
}

void AppPickerViewModel::toggleApp(const QString& bundleID, const QString& appName)
{
    QList<TextCorrectionGroupApp> apps = m_chosenApps.read();
    const qsizetype removed = apps.removeIf([&](const TextCorrectionGroupApp& app) { return app.appID == bundleID; });
    // Zero removed means it was not chosen. With [A, B], toggling B removes one and leaves [A];
    // toggling B again removes none and appends it at the end.
    if (removed == 0)
        apps.append(TextCorrectionGroupApp{.appID = bundleID, .appName = appName, .osType = TextCorrectionGroupApp::OsType});
    // Must precede dataChanged: views answer that signal by reading IsSelectedRole, which reads
    // the caller's list again.
    m_chosenApps.write(std::move(apps));
    for (int row = 0; row < m_filteredApps.size(); ++row) {
        if (m_filteredApps[row].bundleIdentifier == bundleID)
            Q_EMIT dataChanged(index(row), index(row), {IsSelectedRole});
    }
}

bool AppPickerViewModel::isSelected(const QString& bundleID) const
{
    const QList<TextCorrectionGroupApp> apps = m_chosenApps.read();
    return std::any_of(apps.begin(), apps.end(), [&](const TextCorrectionGroupApp& app) { return app.appID == bundleID; });
}

int AppPickerViewModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_filteredApps.size());
}

QVariant AppPickerViewModel::data(const QModelIndex& index, int role) const
{
    // Rejects an invalid index, one of another model or a row past the end, so the access below
    // stays within m_filteredApps.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RunningApplication& application = m_filteredApps[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case AppNameRole:
        return application.localizedName;
    case BundleIdRole:
        return application.bundleIdentifier;
    case ProcessIdentifierRole:
        return application.processIdentifier;
    case IsSelectedRole:
        return isSelected(application.bundleIdentifier);
    case IconSourceRole:
        return application.icon.isNull() ? QString() : RunningAppIcons::source(application.bundleIdentifier);
    case ShowsRowRole:
        // loadInstalledApps() has already dropped empty identifiers, so in practice the name
        // decides.
        return !application.bundleIdentifier.isEmpty() && !application.localizedName.isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> AppPickerViewModel::roleNames() const
{
    // Replaces the base class's names, so QML delegates have no "display" although data() answers
    // Qt::DisplayRole.
    return {
        {BundleIdRole, "bundleID"},
        {AppNameRole, "appName"},
        {ProcessIdentifierRole, "processIdentifier"},
        {IsSelectedRole, "isSelected"},
        {IconSourceRole, "iconSource"},
        {ShowsRowRole, "showsRow"},
    };
}
