#pragma once

#include <QList>
#include <QtGlobal>

#include <deque>
#include <mutex>

// The synthetic key events this process posts, expected back from the X server in order, so that
// they can be told from other clients' synthetic input. A batch is forgotten once all of its keys
// came back or its owner gives up on it. Any thread.
class InjectedKeyGuard {
public:
    struct Key {
        int keycode = 0; // X keycode
        bool pressed = false;
        bool operator==(const Key&) const = default;
    };
    using BatchId = quint64;

    BatchId expect(const QList<Key>& keys);
    // True, and the key is taken, when it is the next key that one of the batches expects.
    bool consume(const Key& key);
    void forget(BatchId batch);
    bool isEmpty() const;

private:
    struct Batch {
        BatchId id = 0;
        std::deque<Key> keys;
    };

    mutable std::mutex m_mutex; // guards the members below
    std::deque<Batch> m_batches; // oldest first
    BatchId m_nextId = 1;
};
