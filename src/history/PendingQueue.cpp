/*
 * Writes the three lists, the total and the issue flag as stored, so whoever fills them must keep
 * them consistent.
 */
#include "PendingQueue.h"

QJsonObject PendingQueue::toJson() const
{
    return QJsonObject{
        {QStringLiteral("failed"), WebSessionData::toJson(failed)},
        {QStringLiteral("uploading"), WebSessionData::toJson(uploading)},
        {QStringLiteral("pending"), WebSessionData::toJson(pending)},
        {QStringLiteral("totalCount"), totalCount},
        {QStringLiteral("hasIssues"), hasIssues},
    };
}
