/*
 * Builds the JSON object for one push, nesting what the queue and the rows produce themselves.
 */
#include "WebHistoryData.h"

QJsonObject WebHistoryData::toJson() const
{
    QJsonObject object{
        {QStringLiteral("pendingQueue"), pendingQueue.toJson()},
        {QStringLiteral("completedSessions"), WebSessionData::toJson(completedSessions)},
        {QStringLiteral("isRecording"), isRecording},
        {QStringLiteral("isPaused"), isPaused},
        {QStringLiteral("hasMore"), hasMore},
    };
    // Tests presence only: an empty string is still sent.
    if (recordingDuration)
        object.insert(QStringLiteral("recordingDuration"), *recordingDuration);
    return object;
}
