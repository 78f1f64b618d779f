#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>

// Tickets for requests in the order they start, so that a reply overtaken by the reply of a
// request started later can be told apart and dropped.
//
// start() may be called from any thread. The other calls come from one thread, or under the
// owner's lock.
class LatestRequest {
public:
    using Ticket = quint64;

    // The ticket of a request starting now, later than every ticket handed out before; 0 is never
    // handed out, and never current.
    Ticket start() { return ++m_started; }
    // No request has started after this one.
    bool isNewest(Ticket ticket) const { return ticket == m_started.load(); }
    // No reply of a request started after this one has been applied.
    bool isCurrent(Ticket ticket) const { return ticket > m_applied; }
    // The ticket's reply is applied: the replies of requests started before it are overtaken.
    void markApplied(Ticket ticket) { m_applied = std::max(m_applied, ticket); }
    // Marks the ticket's reply applied when it is current; false, changing nothing, when overtaken.
    bool apply(Ticket ticket)
    {
        if (!isCurrent(ticket))
            return false;
        markApplied(ticket);
        return true;
    }

private:
    std::atomic<Ticket> m_started{0};
    Ticket m_applied = 0;
};
