/*
 * Loads the list of engine model types from a JSON file, once, in the constructor. loadLanguages()
 * checks in turn that the file exists, opens, parses, holds an object and has a well-formed list;
 * the first check that fails is logged and puts defaultLanguages() in place. Nothing changes the
 * list afterwards, so readers need no lock.
 */
#include "LanguageManager.h"

#include "platform/store/AppPaths.h"
#include "util/Logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The whole member is usable only when every entry is an object of string members.
bool isListOfStringObjects(const QJsonValue& member)
{
    // A missing member arrives here as an undefined value and is refused as well.
    if (!member.isArray())
        return false;
    // One bad entry refuses the whole list, even for a member that is not used: a numeric "order"
    // beside "value" and "name" is enough. An empty array passes.
    for (const QJsonValue& entry : member.toArray()) {
        if (!entry.isObject())
            return false;
        const QJsonObject object = entry.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString())
                return false;
        }
    }
    return true;
}

} // namespace

LanguageManager& LanguageManager::shared()
{
    // The first caller reads the file; threads arriving meanwhile wait until the instance is
    // complete.
    static LanguageManager instance(AppPaths::resourcePath(QStringLiteral("qasr.json")));
    return instance;
}

LanguageManager::LanguageManager(const QString& resourcePath)
{
    loadLanguages(resourcePath);
}

QList<LanguageManager::Language> LanguageManager::defaultLanguages()
{
    // The same model type as DictationSettings::DefaultEngineType, so a fresh install's setting is
    // in the list even when the file fails.
    return {{QStringLiteral("16k_zh_en_2.0"), QStringLiteral("中英粤大模型(2.0)")}};
}

void LanguageManager::loadLanguages(const QString& resourcePath)
{
    VLOG_INFO(QStringLiteral("开始加载语音识别配置文件"));
    const bool found = QFile::exists(resourcePath);
    VLOG_INFO(QStringLiteral("配置文件路径: ") + (found ? resourcePath : QStringLiteral("未找到路径")));
    if (!found) {
        VLOG_ERROR(QStringLiteral("未能找到qasr.json配置文件"));
        m_languages = defaultLanguages();
        return;
    }

    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        VLOG_ERROR(QStringLiteral("读取配置文件失败: ") + file.errorString());
        m_languages = defaultLanguages();
        return;
    }
    const QByteArray content = file.readAll();
    VLOG_INFO(QStringLiteral("成功读取配置文件内容"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        VLOG_ERROR(QStringLiteral("读取配置文件失败: ") + parseError.errorString());
        m_languages = defaultLanguages();
        return;
    }
    // A top-level array is valid JSON too, but has no members to look up by name.
    if (!document.isObject()) {
        VLOG_ERROR(QStringLiteral("JSON解析失败"));
        m_languages = defaultLanguages();
        return;
    }
    const QJsonValue types = document.object().value(QStringLiteral("eng_vice_types"));
    if (!isListOfStringObjects(types)) {
        VLOG_ERROR(QStringLiteral("未找到eng_vice_types字段或格式错误"));
        m_languages = defaultLanguages();
        return;
    }

    const QJsonArray entries = types.toArray();
    VLOG_INFO(QStringLiteral("成功加载%1个语音识别类型").arg(entries.size()));
    m_languages.clear();
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        // The check above covers the types of members, not their presence: an absent one becomes
        // an empty string.
        m_languages.append({object.value(QStringLiteral("value")).toString(),
                            object.value(QStringLiteral("name")).toString()});
    }
}
