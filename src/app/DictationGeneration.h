#pragma once

#include <QtGlobal>

// The generation of the present dictation, advanced by every start, cancel and teardown: a
// callback or completion remembers the one it began with and is stale once it moved on.
//
// Main thread, like the coordinator that owns it and the paths that share it.
class DictationGeneration {
public:
    quint64 advance() { return ++m_value; }
    quint64 current() const { return m_value; }
    bool isCurrent(quint64 generation) const { return generation == m_value; }

private:
    quint64 m_value = 0;
};
