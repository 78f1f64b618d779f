/*
 * Works out which model is in use and where its files lie, and reports whether they are complete.
 * Nearly everything rests on currentModel, which combines the catalogue, the model-path setting
 * and the files on disk. The directory, the file path, the check and the size are derived from its
 * answer at each call. When the catalogue is empty, the paths fall back to the "default" folder
 * under the models root.
 */
#include "ModelPathManager.h"

#include "localASR/AvailableModelsManager.h"
#include "platform/store/AppPaths.h"
#include "util/Logger.h"
#include "util/SettingsManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

QString defaultModelDirectory()
{
    return ModelPathManager::modelsRootDirectory() + QStringLiteral("/default");
}

// An empty result means success, both for a folder that was there already and for one just
// created; only the second is logged.
std::optional<Error> createFolder(const QString& path, const QString& logPrefix)
{
    if (QFileInfo(path).isDir())
        return std::nullopt;
    if (!QDir().mkpath(path))
        return Error{.domain = QStringLiteral("ModelPath"), .code = 1, .description = QStringLiteral("无法创建文件夹: ") + path};
    VLOG_INFO(logPrefix + path);
    return std::nullopt;
}

} // namespace

ModelPathManager& ModelPathManager::shared()
{
    static ModelPathManager manager;
    return manager;
}

QString ModelPathManager::modelsRootDirectory()
{
    return AppPaths::applicationSupport() + QStringLiteral("/models");
}

std::optional<Error> ModelPathManager::setupModelDirectories()
{
    if (auto error = createFolder(modelsRootDirectory(), QStringLiteral("[ModelPath] 创建模型根目录: ")))
        return error;
    // Which folder this is depends on the setting and the catalogue at the time of the call, so a
    // later change of model may need another call.
    return createFolder(shared().currentModelDirectory(), QStringLiteral("[ModelPath] 创建模型目录: "));
}

// The setting holds a file path, not an id, so the id is recovered from the folder names in it. A
// path that matches no entry is not an error; the choice then falls to the catalogue order.
std::optional<AvailableModel> ModelPathManager::currentModel() const
{
    const std::vector<AvailableModel> models = AvailableModelsManager::shared().getAvailableModels();
    const QString setting = SettingsManager::defaults().string(ModelPathManager::ModelPathKey).value_or(QString());
    if (!setting.isEmpty()) {
        const QStringList parts = setting.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // For "/data/models/abc/model.onnx" the parts are data, models, abc and model.onnx.
        // Searching from the end finds model.onnx first, and the part before it, abc, is compared
        // with the ids.
        for (qsizetype i = parts.size() - 1; i >= 0; --i) {
            if (!parts[i].contains(QLatin1String("model")))
                continue;
            if (i > 0) {
                for (const AvailableModel& model : models) {
                    if (model.id == parts[i - 1])
                        return model;
                }
            }
            // Only the last part containing "model" counts. Going on would reach "models" in the
            // example and compare the unrelated folder above it.
            break;
        }
    }
    for (const AvailableModel& model : models) {
        if (model.isDownloaded())
            return model;
    }
    if (!models.empty())
        return models.front();
    return std::nullopt;
}

QString ModelPathManager::currentModelDirectory() const
{
    const auto model = currentModel();
    return model ? model->expandedInstallPath() : defaultModelDirectory();
}

// Tries a file that exists, then the first required file of the catalogue entry, then a fixed
// name. The last two give a path to expect, so callers must check that it exists.
QString ModelPathManager::modelFilePath() const
{
    const auto model = currentModel();
    if (!model)
        return defaultModelDirectory() + QStringLiteral("/model.onnx");
    const QString folder = model->expandedInstallPath();
    const QString existing = AvailableModel::existingModelFile(folder);
    if (!existing.isEmpty())
        return existing;
    for (const ModelFile& file : model->files) {
        if (file.required)
            return folder + QLatin1Char('/') + file.name;
    }
    return folder + QStringLiteral("/model.onnx");
}

// With no model at all, the list holds an explanation instead of a file name, so its entries are
// meant for display.
std::pair<bool, QStringList> ModelPathManager::checkModelFiles() const
{
    const auto model = currentModel();
    if (!model)
        return {false, {QStringLiteral("配置文件中没有找到模型定义")}};
    const QString folder = model->expandedInstallPath();
    QStringList missing;
    bool anyRequired = false;
    for (const ModelFile& file : model->files) {
        if (!file.required)
            continue;
        anyRequired = true;
        if (!QFile::exists(folder + QLatin1Char('/') + file.name))
            missing << file.name;
    }
    // An entry that marks nothing as required still needs a model file, so the path chosen by
    // modelFilePath is tested in its place.
    if (!anyRequired && !QFile::exists(modelFilePath()))
        missing << QStringLiteral("model.onnx 或 model_quant.onnx");
    return {missing.isEmpty(), missing};
}

double ModelPathManager::modelSizeMB() const
{
    qint64 bytes = 0;
    // Hidden files and subfolders are counted too. A folder that does not exist yields no entries
    // and so a size of 0.
    QDirIterator it(currentModelDirectory(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return double(bytes) / 1024.0 / 1024.0;
}

void ModelPathManager::printModelInfo() const
{
    VLOG_INFO(QStringLiteral("[ModelPath] ===== 模型路径信息 ====="));
    VLOG_INFO(QStringLiteral("[ModelPath] 模型根目录: ") + modelsRootDirectory());
    if (const auto model = currentModel()) {
        VLOG_INFO(QStringLiteral("[ModelPath] 当前模型: %1 (%2)").arg(model->name, model->id));
        VLOG_INFO(QStringLiteral("[ModelPath] 模型目录: ") + currentModelDirectory());
        VLOG_INFO(QStringLiteral("[ModelPath] 模型文件: ") + modelFilePath());
    } else {
        VLOG_WARNING(QStringLiteral("[ModelPath] 未找到可用模型配置"));
    }
    // Runs without a model as well; the explanation from checkModelFiles is then printed as the
    // missing item.
    const auto [complete, missing] = checkModelFiles();
    if (complete) {
        VLOG_INFO(QStringLiteral("[ModelPath] ✅ 模型文件已就绪"));
        VLOG_INFO(QStringLiteral("[ModelPath] 📦 模型总大小: %1 MB").arg(QString::asprintf("%.2f", modelSizeMB())));
    } else {
        VLOG_WARNING(QStringLiteral("[ModelPath] ❌ 缺少模型文件:"));
        for (const QString& name : missing)
            VLOG_WARNING(QStringLiteral("[ModelPath]    - ") + name);
    }
    VLOG_INFO(QStringLiteral("[ModelPath] ======================="));
}
