/*
 * Queues typings by ticket and runs them one at a time from the lowest ticket up. deliver(),
 * drop(), keysReleased(), the end of a typing and the end of the held-key wait all lead to
 * flush(), which alone starts typings. With tickets 1 and 2, delivering 2 first starts nothing,
 * because place 1 is still empty; delivering 1 types it, and its end starts 2.
 */
#include "TypingOrder.h"

#include "util/Logger.h"

TypingOrder::TypingOrder(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

TypingOrder::~TypingOrder()
{
    if (m_heldWait)
        m_heldWait->cancel();
}

TypingOrder::Ticket TypingOrder::take()
{
    const Ticket ticket = ++m_last;
    m_places.emplace(ticket, Typing());
    return ticket;
}

void TypingOrder::deliver(Ticket ticket, Typing type)
{
    const auto place = m_places.find(ticket);
    // An unknown ticket or a place already filled is ignored, so the first delivery stands and a
    // later drop() cannot take it back.
    if (place == m_places.end() || place->second)
        return;
    place->second = std::move(type);
    flush();
}

void TypingOrder::drop(Ticket ticket)
{
    const auto place = m_places.find(ticket);
    if (place == m_places.end() || place->second)
        return;
    m_places.erase(place);
    flush();
}

void TypingOrder::keysReleased()
{
    flush();
}

void TypingOrder::flush()
{
    if (m_flushing)
        return; // a typing that released a key or finished at once: the loop below goes on
    m_flushing = true;
    while (!m_typing && !m_places.empty() && m_places.begin()->second) {
        if (m_dependencies.keysHeld() && !m_heldWaitOver) {
            if (!m_heldWait) {
                VLOG_INFO(QStringLiteral("热键仍按着，识别结果等热键松开后再输入"));
                m_heldWait = m_dependencies.scheduleOnMain(HeldKeysWait, [this] {
                    m_heldWaitOver = true;
                    flush();
                });
            }
            break;
        }
        // The typing leaves the map before it runs, since it may call back into this object and
        // change the places; waiting() counts it through m_typing instead.
        const Typing type = std::move(m_places.begin()->second);
        m_places.erase(m_places.begin());
        m_typing = true;
        type([this, alive = std::weak_ptr(m_alive)] {
            // The end may come after this object is gone; the weak pointer is then expired and no
            // member is touched.
            if (!alive.lock())
                return;
            m_typing = false;
            flush();
        });
    }
    // Nothing due any more (or the keys are up): a text due later waits its own bound.
    if (m_places.empty() || !m_places.begin()->second || !m_dependencies.keysHeld()) {
        if (m_heldWait)
            m_heldWait->cancel();
        m_heldWait.reset();
        m_heldWaitOver = false;
    }
    m_flushing = false;
}
