/*
 * Connects the model cards to the catalogue, the shared download and the alert that reports its
 * end. load fills the list model, and download passes the chosen entry to the shared state, whose
 * finished signal comes back to downloadFinished. That fills the alert, and closing it after a
 * success runs load again, which is what makes the new model's card show as downloaded.
 */
#include "ModelSettingsViewModel.h"

#include "ui/settings/FolderOpening.h"
#include "ui/settings/ModelDownloadState.h"
#include "util/Logger.h"

ModelSettingsViewModel::ModelSettingsViewModel(const SettingsDependencies& dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies), m_models(this)
{
    // With this as the receiver the connection ends when the page is destroyed, while the download
    // itself goes on.
    connect(m_dependencies.downloads, &ModelDownloadState::finished, this, &ModelSettingsViewModel::downloadFinished);
}

void ModelSettingsViewModel::load()
{
    m_models.setModels(m_dependencies.loadCatalogue());
    VLOG_INFO(QStringLiteral("[Settings] 加载了 %1 个可用模型").arg(m_models.models().size()));
    for (const AvailableModel& model : m_models.models())
        VLOG_INFO(QStringLiteral("[Settings] 模型: %1, 描述: %2").arg(model.name, model.description));
}

void ModelSettingsViewModel::download(int row)
{
    if (row >= 0 && size_t(row) < m_models.models().size())
        m_dependencies.downloads->start(m_models.models()[size_t(row)]);
}

void ModelSettingsViewModel::openFolder(int row)
{
    FolderOpening::open(modelPath(row), m_dependencies.openUrl);
}

void ModelSettingsViewModel::copyPath(int row)
{
    const QString path = modelPath(row);
    if (!path.isEmpty())
        m_dependencies.copyToClipboard(path);
}

QString ModelSettingsViewModel::modelPath(int row) const
{
    // A row out of range gives the same empty text as a model that is not downloaded, so copyPath
    // leaves the clipboard alone in both cases.
    if (row < 0 || row >= m_models.rowCount())
        return {};
    return m_models.data(m_models.index(row), LocalModelListModel::ModelPathRole).toString();
}

void ModelSettingsViewModel::downloadFinished(bool succeeded, const QString& detail)
{
    m_alertVisible = true;
    m_alertIsWarning = !succeeded;
    // Remembered until the alert closes; a failure needs no reload.
    m_reloadAfterAlert = succeeded;
    if (succeeded) {
        m_alertTitle = QStringLiteral("模型下载完成");
        m_alertText = QStringLiteral("模型已成功下载到:\n%1\n\n已自动设置为当前使用的模型").arg(detail);
    } else {
        m_alertTitle = QStringLiteral("下载失败");
        m_alertText = detail;
    }
    Q_EMIT alertChanged();
}

void ModelSettingsViewModel::closeAlert()
{
    // A repeated close emits nothing and reads nothing.
    if (!m_alertVisible)
        return;
    m_alertVisible = false;
    Q_EMIT alertChanged();
    // The flag is cleared as it is read, so one success leads to one reload.
    if (std::exchange(m_reloadAfterAlert, false))
        load(); // every card checks its state afresh

}
