#pragma once

#include <QList>
#include <QtGlobal>

#include <deque>
#include <mutex>

// The synthetic key events this process posts, told from the identical keys of other XTest
// clients (a remote-desktop server, an on-screen keyboard) by where they fall in the server's
// event stream, since an event names no client. Right before each key, and once after the last,
// the poster sends the monitor's marker window a mark naming the batch and the key it is about to
// post; the server delivers the mark and the key's raw event in the order it handled the two
// requests. Between the mark of a key and the next mark, the first matching event from the
// synthetic-input device is ours; every other event passes, and a key that never comes back (a
// release of a key XTest never pressed) is given up at the next mark. Any thread.
class InjectedKeyGuard {
public:
    struct Key {
        int keycode = 0; // X keycode
        bool pressed = false;
        bool operator==(const Key&) const = default;
    };
    using BatchId = quint64;

    // Where a poster sends its marks: a 32-bit ClientMessage of type MarkAtom to the window,
    // carrying the batch in data.l[0] (low half) and data.l[1] (high half) and the index of the
    // next key (the batch's size after the last) in data.l[2]. No window: no marks, and nothing
    // of the batch is ever taken.
    struct Marker {
        unsigned long window = 0; // an X window id
        BatchId batch = 0;
    };
    static constexpr const char* MarkAtom = "_VORLIN_INJECTED_KEY";

    BatchId expect(const QList<Key>& keys);
    // The key at `next` is about to come (keys before it are over); the batch's size ends it.
    void mark(BatchId batch, qsizetype next);
    // True, and the key is taken, when a batch's marked key is this one and has not come back yet.
    bool consume(const Key& key);
    void forget(BatchId batch);
    bool isEmpty() const;

private:
    struct Batch {
        BatchId id = 0;
        QList<Key> keys;
        qsizetype marked = -1; // the key between its mark and the next; -1 before the first mark
        bool cameBack = false; // the marked key did
    };

    mutable std::mutex m_mutex; // guards the members below
    std::deque<Batch> m_batches; // oldest first
    BatchId m_nextId = 1;
};
