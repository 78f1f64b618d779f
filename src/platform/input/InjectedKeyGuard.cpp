/*
 * Keeps the posted batches of keys and matches incoming events against the one key each batch has
 * marked. A batch enters through expect(), steps forward by mark(), which drops it at its end, and
 * can be dropped early by forget(). One mutex guards the list and the id counter.
 */
#include "InjectedKeyGuard.h"

InjectedKeyGuard::BatchId InjectedKeyGuard::expect(const QList<Key>& keys)
{
    std::lock_guard lock(m_mutex);
    const BatchId id = m_nextId++;
    // An empty batch gets an id but is not stored, so its marks find nothing.
    if (!keys.isEmpty())
        m_batches.push_back(Batch{.id = id, .keys = keys});
    return id;
}

void InjectedKeyGuard::mark(BatchId batch, qsizetype next)
{
    std::lock_guard lock(m_mutex);
    for (auto b = m_batches.begin(); b != m_batches.end(); ++b) {
        if (b->id != batch)
            continue;
        if (next >= b->keys.size()) {
            m_batches.erase(b);
        } else if (next > b->marked) { // a mark never moves a batch back
            b->marked = next;
            b->cameBack = false;
        }
        return;
    }
}

bool InjectedKeyGuard::consume(const Key& key)
{
    std::lock_guard lock(m_mutex);
    for (Batch& batch : m_batches) {
        // mark() keeps marked below keys.size(), so the index is in range.
        if (batch.marked >= 0 && !batch.cameBack && batch.keys[batch.marked] == key) {
            batch.cameBack = true;
            return true;
        }
    }
    return false;
}

void InjectedKeyGuard::forget(BatchId batch)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_batches, [batch](const Batch& b) { return b.id == batch; });
}

bool InjectedKeyGuard::isEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_batches.empty();
}
