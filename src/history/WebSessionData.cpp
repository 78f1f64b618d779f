/*
 * Builds a recording row's JSON in two shapes on the same base members. List rows leave absent
 * optional fields out, while the detail object always has its five optional keys and sets missing
 * ones to null.
 */
#include "WebSessionData.h"

namespace {

template <typename T>
QJsonValue valueOrNull(const std::optional<T>& value)
{
    if (!value)
        return QJsonValue::Null;
    // QJsonValue cannot be made from a QStringList directly, so a list becomes an array; the
    // branch is chosen at compile time.
    if constexpr (std::is_same_v<T, QStringList>)
        return QJsonArray::fromStringList(*value);
    else
        return QJsonValue(*value);
}

} // namespace

QJsonObject WebSessionData::sharedMembers() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("recognizedText"), recognizedText},
        {QStringLiteral("status"), status},
        {QStringLiteral("statusColor"), statusColor},
        {QStringLiteral("wordCount"), wordCount},
        {QStringLiteral("isLocal"), isLocal},
    };
}

QJsonObject WebSessionData::toJson() const
{
    QJsonObject object = sharedMembers();
    auto insert = [&object](const char* key, const auto& value) {
        // Tests presence, not content: zero upload attempts or an empty summary are still sent.
        if (value)
            object.insert(QLatin1String(key), valueOrNull(value));
    };
    insert("serverId", serverId);
    insert("uploadAttempts", uploadAttempts);
    insert("lastError", lastError);
    insert("uploadProgress", uploadProgress);
    insert("audioUrl", audioUrl);
    insert("summary", summary);
    insert("keypoints", keypoints);
    insert("topic", topic);
    insert("mindMapUrl", mindMapUrl);
    return object;
}

QJsonArray WebSessionData::toJson(const QList<WebSessionData>& rows)
{
    // Keeps the order of the rows; no rows give an empty array.
    QJsonArray array;
    for (const WebSessionData& row : rows)
        array.append(row.toJson());
    return array;
}

QJsonObject WebSessionData::detailObject() const
{
    QJsonObject object = sharedMembers();
    // The upload fields and mindMapUrl appear only in list rows.
    object.insert(QStringLiteral("serverId"), valueOrNull(serverId));
    object.insert(QStringLiteral("audioUrl"), valueOrNull(audioUrl));
    object.insert(QStringLiteral("summary"), valueOrNull(summary));
    object.insert(QStringLiteral("keypoints"), valueOrNull(keypoints));
    object.insert(QStringLiteral("topic"), valueOrNull(topic));
    return object;
}
