#pragma once

#include <QByteArray>
#include <QList>

// The processes below one, read from /proc: what a program left running.
namespace ProcessTree {

struct Process {
    qint64 pid = 0;
    QByteArray name; // as in /proc/<pid>/stat, at most 15 bytes
};

// The processes below pid, at any depth, that still run (zombies count as gone).
QList<Process> runningDescendantsOf(qint64 pid);

} // namespace ProcessTree
