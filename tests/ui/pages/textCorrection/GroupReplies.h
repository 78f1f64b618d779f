/*
 * Builds the paths and JSON bodies with which the fake server answers group requests. A test puts
 * app() objects into group() objects and wraps those with list() for a load, while verdict()
 * answers a create, an update or a delete.
 */
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

// Server replies of the text-correction group endpoints, for the tests of the pages.
namespace GroupReplies {

inline const QString kGroups = QStringLiteral("textcorrection/groups");
inline const QString kList = QStringLiteral("textcorrection/groups/macos");

inline QJsonObject app(const QString& id, const QString& name)
{
    return {{"app_id", id}, {"app_name", name}, {"os_type", "macos"}};
}

// Without an id or a type the field is left out instead of sent empty, so tests can cover groups
// that lack it.
inline QJsonObject group(const std::optional<QString>& id, const QString& name, const QString& prompt,
                         const QJsonArray& apps = {}, const std::optional<QString>& type = std::nullopt)
{
    QJsonObject object{{"name", name}, {"prompt", prompt}, {"os_type", "macos"}, {"apps", apps}};
    if (id)
        object.insert("id", *id);
    if (type)
        object.insert("type", *type);
    return object;
}

inline QByteArray list(const QJsonArray& groups)
{
    return QJsonDocument(QJsonObject{{"code", 0}, {"data", groups}}).toJson(QJsonDocument::Compact);
}

// Both replies have code 0; false is a call that worked and was turned down, not a server error.
inline QByteArray verdict(bool value)
{
    return value ? QByteArray(R"({"code":0,"data":true})") : QByteArray(R"({"code":0,"data":false})");
}

} // namespace GroupReplies
