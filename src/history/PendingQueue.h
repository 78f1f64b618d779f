#pragma once

#include "history/WebSessionData.h"

#include <QJsonObject>
#include <QList>

// The local sessions that have not reached the server, as the page lists them.
struct PendingQueue {
    QList<WebSessionData> failed;    // uploadFailed
    QList<WebSessionData> uploading; // uploading
    QList<WebSessionData> pending;   // recording or localSaved
    qint64 totalCount = 0;           // every local session, whatever its status
    bool hasIssues = false;          // failed is not empty

    QJsonObject toJson() const;
};
