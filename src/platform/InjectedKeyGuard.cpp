/*
 * Matches incoming keys against batches announced beforehand. expect() must run before the keys
 * can come back, or consume() will not know them.
 */
#include "InjectedKeyGuard.h"

InjectedKeyGuard::BatchId InjectedKeyGuard::expect(const QList<Key>& keys)
{
    std::lock_guard lock(m_mutex);
    const BatchId id = m_nextId++;
    // An empty batch is not stored, because consume() reads the front of each batch.
    if (!keys.isEmpty())
        m_batches.push_back(Batch{.id = id, .keys = std::deque<Key>(keys.begin(), keys.end())});
    return id;
}

bool InjectedKeyGuard::consume(const Key& key)
{
    std::lock_guard lock(m_mutex);
    for (auto batch = m_batches.begin(); batch != m_batches.end(); ++batch) {
        // Only the front key counts, so order holds within a batch while batches may interleave;
        // on a tie the oldest batch gives up its key.
        if (batch->keys.front() == key) {
            batch->keys.pop_front();
            if (batch->keys.empty())
                m_batches.erase(batch);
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
