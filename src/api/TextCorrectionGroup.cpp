#include "TextCorrectionGroup.h"

#include "api/APIRequest.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace {

std::optional<QString> canonical(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return text->normalized(QString::NormalizationForm_C);
}

QString canonical(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

size_t hashOptional(size_t seed, const std::optional<QString>& text)
{
    seed = qHashMulti(seed, text.has_value());
    return text ? qHashMulti(seed, canonical(*text)) : seed;
}

} // namespace

std::optional<TextCorrectionGroup> TextCorrectionGroup::fromJson(const QJsonValue& value, QString* problem)
{
    TextCorrectionGroup group;
    JsonFields fields(value, typeName());
    fields.optional(QStringLiteral("id"), group.id);
    fields.required(QStringLiteral("name"), group.name);
    fields.optional(QStringLiteral("type"), group.type);
    fields.required(QStringLiteral("os_type"), group.osType);
    fields.required(QStringLiteral("prompt"), group.prompt);
    if (auto apps = fields.requiredValue(QStringLiteral("apps"))) {
        QString appProblem;
        if (auto decoded = JsonPayload<QList<TextCorrectionGroupApp>>::decode(*apps, &appProblem))
            group.apps = *decoded;
        else
            fields.fail(appProblem);
    }
    fields.optional(QStringLiteral("created_at"), group.createdAt);
    fields.optional(QStringLiteral("updated_at"), group.updatedAt);
    return fields.result(group, problem);
}

QJsonObject TextCorrectionGroup::toJson() const
{
    QJsonObject object{{QStringLiteral("name"), name},
                       {QStringLiteral("os_type"), osType},
                       {QStringLiteral("prompt"), prompt},
                       {QStringLiteral("apps"), appsToJson(apps)}};
    APIRequest::insertPresent(object, QStringLiteral("id"), id);
    APIRequest::insertPresent(object, QStringLiteral("type"), type);
    APIRequest::insertPresent(object, QStringLiteral("created_at"), createdAt);
    APIRequest::insertPresent(object, QStringLiteral("updated_at"), updatedAt);
    return object;
}

bool TextCorrectionGroup::operator==(const TextCorrectionGroup& other) const
{
    return canonical(id) == canonical(other.id) && canonical(name) == canonical(other.name)
        && canonical(type) == canonical(other.type) && canonical(osType) == canonical(other.osType)
        && canonical(prompt) == canonical(other.prompt) && apps == other.apps
        && canonical(createdAt) == canonical(other.createdAt) && canonical(updatedAt) == canonical(other.updatedAt);
}

size_t qHash(const TextCorrectionGroup& group, size_t seed)
{
    seed = hashOptional(seed, group.id);
    seed = qHashMulti(seed, canonical(group.name));
    seed = hashOptional(seed, group.type);
    seed = qHashMulti(seed, canonical(group.osType), canonical(group.prompt), group.apps.size());
    for (const TextCorrectionGroupApp& app : group.apps)
        seed = qHash(app, seed);
    seed = hashOptional(seed, group.createdAt);
    return hashOptional(seed, group.updatedAt);
}

QJsonArray appsToJson(const QList<TextCorrectionGroupApp>& apps)
{
    QJsonArray array;
    for (const TextCorrectionGroupApp& app : apps)
        array.append(app.toJson());
    return array;
}
