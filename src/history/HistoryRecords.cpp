/*
 * Looks recordings up by id in two places: the manager's local sessions, read afresh on each call,
 * and a cache of server records filled page by page. findSessionData joins them and turns the hit
 * into a row.
 */
#include "HistoryRecords.h"

HistoryRecords::HistoryRecords(LongRecordingManager* manager, const std::optional<QString>& timeZoneId)
    : m_manager(manager), m_rows(timeZoneId)
{
}

void HistoryRecords::storePage(qint64 page, const QList<LongAudioItem>& items)
{
    if (page == 1)
        m_serverCache = items;
    else
        m_serverCache.append(items);
}

void HistoryRecords::removeServerRecords(const QString& id)
{
    // Removes each record with this id, since appended pages may repeat one.
    m_serverCache.removeIf([&id](const LongAudioItem& item) { return item.id == id; });
}

std::optional<LongRecordingSession> HistoryRecords::localSession(const QString& id) const
{
    // The manager is held weakly and may be gone; the lookup then finds nothing local and
    // findSessionData goes on to the server cache.
    if (!m_manager)
        return std::nullopt;
    for (const LongRecordingSession& session : m_manager->recordingSessions()) {
        if (session.id == id)
            return session;
    }
    return std::nullopt;
}

std::optional<LongAudioItem> HistoryRecords::serverRecord(const QString& id) const
{
    for (const LongAudioItem& item : m_serverCache) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

std::optional<WebSessionData> HistoryRecords::findSessionData(const QString& id) const
{
    if (const std::optional<LongRecordingSession> session = localSession(id))
        return m_rows.convertToWebSessionData(*session);
    if (const std::optional<LongAudioItem> item = serverRecord(id))
        return m_rows.convertServerItemToWebSessionData(*item);
    return std::nullopt;
}
