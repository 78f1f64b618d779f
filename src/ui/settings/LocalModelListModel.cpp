/*
 * Serves the catalogue entries and their install status to a view as a flat list. setModels is the
 * only writer: it replaces the entries and works out one status for each, so the two vectors have
 * equal length and data can read both with the same row. The status is a snapshot, so a finished
 * download or a change of the model in use shows only after setModels runs again.
 */
#include "LocalModelListModel.h"

#include "localASR/ModelPathManager.h"
#include "util/SettingsManager.h"

#include <QFileInfo>

int LocalModelListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_models.size());
}

QVariant LocalModelListModel::data(const QModelIndex& index, int role) const
{
    // Turns away an invalid index, a row past the end and a child index, which keeps both lookups
    // below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AvailableModel& model = m_models[size_t(index.row())];
    const Status& status = m_status[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return model.name;
    case IdRole: return model.id;
    case DescriptionRole: return model.description;
    case LanguageRole: return model.language;
    case SizeMbRole: return model.sizeMb;
    case AccuracyRole: return model.accuracy;
    case IsDownloadedRole: return status.isDownloaded;
    case IsCurrentModelRole: return status.isCurrentModel;
    case ModelPathRole: return status.modelPath;
    default: return {};
    }
}

QHash<int, QByteArray> LocalModelListModel::roleNames() const
{
    return {
        {IdRole, "modelId"},
        {NameRole, "name"},
        {DescriptionRole, "modelDescription"},
        {LanguageRole, "language"},
        {SizeMbRole, "sizeMb"},
        {AccuracyRole, "accuracy"},
        {IsDownloadedRole, "isDownloaded"},
        {IsCurrentModelRole, "isCurrentModel"},
        {ModelPathRole, "modelPath"},
    };
}

void LocalModelListModel::setModels(std::vector<AvailableModel> models)
{
    // Both vectors change between the begin and end calls, so a view reads no row while they
    // differ in length.
    beginResetModel();
    m_models = std::move(models);
    m_status.clear();
    for (const AvailableModel& model : m_models)
        m_status.push_back(statusOf(model));
    endResetModel();
}

LocalModelListModel::Status LocalModelListModel::statusOf(const AvailableModel& model)
{
    Status status;
    status.isDownloaded = model.isDownloaded();
    const QString inUse = SettingsManager::defaults().string(ModelPathManager::ModelPathKey).value_or(QString());
    // The stored path names a file, so its parent folder is compared: "/m/a/x.bin" gives "/m/a"
    // and matches an install path of "/m/a". The match is on text, and a file one folder deeper
    // does not count.
    status.isCurrentModel = !inUse.isEmpty() && QFileInfo(inUse).path() == model.expandedInstallPath();
    if (status.isDownloaded)
        status.modelPath = model.expandedInstallPath();
    return status;
}
