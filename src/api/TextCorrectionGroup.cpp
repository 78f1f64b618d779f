/*
 * Converts text-correction groups from and to JSON and settles when two of them are equal. Reading
 * collects all fields in one JsonFields and decodes the nested app list separately; writing uses
 * the same member names. Equality and hash both work on the canonical form of the texts and have
 * to change together, since groups that compare equal must hash alike or a QHash or QSet would
 * fail to find them.
 */
#include "TextCorrectionGroup.h"

#include "api/APIRequest.h"
#include "util/CanonicalText.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace {

// Presence is mixed in before the text, so an absent text and an empty one feed different values
// into the hash.
size_t hashOptional(size_t seed, const std::optional<QString>& text)
{
    seed = qHashMulti(seed, text.has_value());
    return text ? qHashMulti(seed, canonicalText(*text)) : seed;
}

} // namespace

std::optional<TextCorrectionGroup> TextCorrectionGroup::fromJson(const JsonNode& node, QString* problem)
{
    TextCorrectionGroup group;
    JsonFields fields(node, typeName());
    fields.optional(QStringLiteral("id"), group.id);
    fields.required(QStringLiteral("name"), group.name);
    fields.optional(QStringLiteral("type"), group.type);
    fields.required(QStringLiteral("os_type"), group.osType);
    fields.required(QStringLiteral("prompt"), group.prompt);
    // The app list has its own decoder and its own problem text. Handing that text to fields.fail
    // lets the one result call below answer for the list as well as for the plain fields.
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
    // These four members are written whatever they hold, as fromJson requires them: a group
    // without applications gets an empty "apps" array, not a missing member.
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
    // The list is compared by QList's own equality, which calls TextCorrectionGroupApp::operator==
    // on the elements, so canonical equivalence holds inside the apps too.
    return canonicalText(id) == canonicalText(other.id) && canonicalText(name) == canonicalText(other.name)
        && canonicalText(type) == canonicalText(other.type) && canonicalText(osType) == canonicalText(other.osType)
        && canonicalText(prompt) == canonicalText(other.prompt) && apps == other.apps
        && canonicalText(createdAt) == canonicalText(other.createdAt) && canonicalText(updatedAt) == canonicalText(other.updatedAt);
}

size_t qHash(const TextCorrectionGroup& group, size_t seed)
{
    seed = hashOptional(seed, group.id);
    seed = qHashMulti(seed, canonicalText(group.name));
    seed = hashOptional(seed, group.type);
    // The hash of each app becomes the seed for the next one, so the order of the apps counts here
    // as it does in the comparison. Sorting or combining them without order would still be valid,
    // but would let reordered lists collide.
    seed = qHashMulti(seed, canonicalText(group.osType), canonicalText(group.prompt), group.apps.size());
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
