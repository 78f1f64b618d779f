/*
 * Finds, decodes and caches the catalogue of models. A request is answered from the cache if
 * possible; otherwise the candidate files are tried in order and the first that decodes is stored
 * and returned. Only the cached list is shared between threads, and it is reached through two
 * accessors that take the lock themselves.
 */
#include "AvailableModelsManager.h"

#include "platform/store/AppPaths.h"
#include "util/LogText.h"
#include "util/Logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

AvailableModelsManager& AvailableModelsManager::shared()
{
    // Built on the first call; the language makes this initialisation safe when several threads
    // arrive together.
    static AvailableModelsManager manager;
    return manager;
}

std::optional<std::vector<AvailableModel>> AvailableModelsManager::cachedModels() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can use the list after another thread has
    // replaced the cache.
    return m_cachedModels;
}

void AvailableModelsManager::setCachedModels(std::optional<std::vector<AvailableModel>> models)
{
    std::lock_guard lock(m_mutex);
    m_cachedModels = std::move(models);
}

std::vector<AvailableModel> AvailableModelsManager::getAvailableModels()
{
    // The lock is not held while files are read, so two threads that both find the cache empty may
    // each load the catalogue; the later store remains.
    if (auto cached = cachedModels())
        return *cached;
    VLOG_INFO(QStringLiteral("[AvailableModels] 开始查找模型配置文件..."));

    struct Candidate {
        QString path;
        const char* successLine;
    };
    const Candidate candidates[] = {
        {AppPaths::resourcePath(QStringLiteral("localASR/available_models.json")),
         "[AvailableModels] ✅ 从 Bundle JSON 加载了 %1 个可用模型"},
        {AppPaths::applicationSupport() + QStringLiteral("/available_models.json"),
         "[AvailableModels] ✅ 从用户配置目录加载了 %1 个可用模型"},
    };
    QStringList tried;
    for (const Candidate& candidate : candidates) {
        tried << candidate.path;
        if (!QFile::exists(candidate.path))
            continue;
        // A file that exists but fails to decode has been logged by loadFromFile(), and the search
        // goes on. A valid catalogue with no models counts as success: it is cached and ends the
        // search.
        if (auto models = loadFromFile(candidate.path)) {
            VLOG_INFO(QString::fromUtf8(candidate.successLine).arg(models->size()));
            setCachedModels(*models);
            return *models;
        }
    }
    VLOG_ERROR(QStringLiteral("[AvailableModels] ❌ 无法找到 available_models.json 文件"));
    VLOG_ERROR(QStringLiteral("[AvailableModels] 尝试过的路径:"));
    for (const QString& path : tried) {
        VLOG_ERROR(QStringLiteral("[AvailableModels]   - %1 (存在: %2)")
                       .arg(path, LogText::boolean(QFile::exists(path))));
    }
    return {};
}

std::optional<std::vector<AvailableModel>> AvailableModelsManager::loadFromFile(const QString& path)
{
    QFile file(path);
    QString error;
    std::optional<std::vector<AvailableModel>> models;
    if (!file.open(QIODevice::ReadOnly))
        error = file.errorString();
    else
        models = parseCatalogue(file.readAll(), &error);
    if (!models)
        VLOG_ERROR(QStringLiteral("[AvailableModels] 加载配置失败 (%1): %2").arg(path, error));
    return models;
}

std::optional<std::vector<AvailableModel>> AvailableModelsManager::parseCatalogue(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const std::optional<JsonNode> document = JsonNode::parse(json, &parseError);
    // The error pointer is written without a check here, so it must not be null, unlike that of
    // AvailableModel::fromJson().
    if (!document) {
        *error = parseError.errorString();
        return std::nullopt;
    }
    const std::optional<JsonNode> list = document->member(QStringLiteral("models"));
    if (!list || !list->value.isArray()) {
        *error = QStringLiteral("\"models\" is missing or not an array");
        return std::nullopt;
    }
    std::vector<AvailableModel> models;
    const QList<JsonNode> entries = list->elements();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // This text stands when the entry is no object; otherwise fromJson() replaces it on
        // failure, giving for example: models[1]: files[0]: "url" is missing or not of its type.
        QString entryError = QStringLiteral("not an object");
        const auto model = entries[i].value.isObject() ? AvailableModel::fromJson(entries[i], &entryError)
                                                       : std::nullopt;
        if (!model) {
            *error = QStringLiteral("models[%1]: %2").arg(i).arg(entryError);
            return std::nullopt;
        }
        models.push_back(*model);
    }
    return models;
}
