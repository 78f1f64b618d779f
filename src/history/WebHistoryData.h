#pragma once

#include "history/PendingQueue.h"
#include "history/WebSessionData.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Everything the list page shows, sent whole with each push.
struct WebHistoryData {
    PendingQueue pendingQueue;
    QList<WebSessionData> completedSessions; // the server's records loaded so far
    bool isRecording = false;
    std::optional<QString> recordingDuration; // "%02d:%02d" while recording
    bool isPaused = false;
    bool hasMore = false;

    // Absent members are left out.
    QJsonObject toJson() const;
};
