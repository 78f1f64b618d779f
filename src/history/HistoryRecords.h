#pragma once

#include "history/LongRecordingManager.h"
#include "history/WebSessionData.h"
#include "history/WebSessionRows.h"
#include "services/LongAudioItem.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

// The recordings the history page shows: the manager's local sessions (held weakly) and the
// server's records of the pages loaded so far, with their rows. Main thread only.
class HistoryRecords {
public:
    HistoryRecords(LongRecordingManager* manager, const std::optional<QString>& timeZoneId);

    LongRecordingManager* manager() const { return m_manager; }
    const QPointer<LongRecordingManager>& managerPointer() const { return m_manager; }
    const WebSessionRows& rows() const { return m_rows; }

    QList<LongAudioItem> serverCache() const { return m_serverCache; }
    // Page 1 replaces the cache, later pages extend it.
    void storePage(qint64 page, const QList<LongAudioItem>& items);
    void clearServerCache() { m_serverCache.clear(); }
    void removeServerRecords(const QString& id);

    std::optional<LongRecordingSession> localSession(const QString& id) const;
    std::optional<LongAudioItem> serverRecord(const QString& id) const;
    // The row of the recording, local sessions first.
    std::optional<WebSessionData> findSessionData(const QString& id) const;

private:
    QPointer<LongRecordingManager> m_manager;
    WebSessionRows m_rows;
    QList<LongAudioItem> m_serverCache;
};
