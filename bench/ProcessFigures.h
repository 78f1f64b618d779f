#pragma once

#include <QHash>
#include <QString>

#include <utility>

// What /proc tells of another process: its memory, its threads' CPU and wake-ups, its children.
// For the benchmarks that measure the built program from outside.

// The figures of one moment, from /proc/<pid>/smaps_rollup, in MB.
struct Memory {
    double residentMB = 0;
    double privateMB = 0; // Pss_Anon
};

Memory memoryOf(qint64 pid);

// The mappings that hold most resident memory, by file (anonymous ones as "[anon]"), a line each.
QString largestMappings(qint64 pid, int count);

// The CPU time each thread of the process has taken so far, in seconds, with the thread's name:
// the scheduler's own count in nanoseconds (/proc/<pid>/task/<tid>/schedstat), finer than the
// clock ticks of /proc/<pid>/stat, which round a rest of 30 s to 0.03 % steps.
QHash<QString, std::pair<QString, double>> threadCpuOf(qint64 pid);

// The CPU taken between two readings, in % of a core over the seconds; with RESTMEMORY_MAPPINGS
// the threads that took any are printed. A thread that ended in between is not counted.
double cpuPercentBetween(const QHash<QString, std::pair<QString, double>>& before,
                         const QHash<QString, std::pair<QString, double>>& after, double seconds);

// How often the main thread has gone to sleep and been woken again so far: its voluntary context
// switches. Steadier than CPU time on a shared guest, where one wake-up costs more or less.
qint64 mainThreadWakeUpsOf(qint64 pid);

// How often each thread of the process has been switched out so far (voluntary and involuntary
// context switches, each a wake-up to come), with the thread's name.
QHash<QString, std::pair<QString, qint64>> threadWakeUpsOf(qint64 pid);

// Prints the wake-ups of each thread between two readings, most first (threads started in
// between count from zero); returns their sum.
qint64 printWakeUpsBetween(const QHash<QString, std::pair<QString, qint64>>& before,
                           const QHash<QString, std::pair<QString, qint64>>& after);

// The web view's processes below the process (the web view program and the web engine's own,
// at any depth) that still run.
int webViewProcessesUnder(qint64 pid);
