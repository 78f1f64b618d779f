/*
 * Reads the kernel's text files under /proc for a process and turns them into figures a benchmark
 * can print. The thread figures are running totals since each thread began, so a caller takes one
 * reading before and one after a stretch of time and passes both to the matching function that
 * subtracts them. Readings are keyed by thread id, since several threads may share a name. A
 * process that has gone or cannot be read gives zeros or empty results instead of an error.
 */
#include "ProcessFigures.h"

#include "support/ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

Memory memoryOf(qint64 pid)
{
    // The kernel has already summed all mappings here, which is cheaper than adding up smaps.
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    Memory memory;
    if (!file.open(QIODevice::ReadOnly))
        return memory;
    // Files in /proc report a size of 0, so the text is read whole rather than by size.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        // Values are in kB: "Rss: 204800 kB" splits into three fields and gives 200 MB.
        if (fields[0] == "Rss:")
            memory.residentMB = fields[1].toDouble() / 1024;
        else if (fields[0] == "Pss_Anon:")
            memory.privateMB = fields[1].toDouble() / 1024;
    }
    return memory;
}

QString largestMappings(qint64 pid, int count)
{
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A library is mapped in several pieces, so their resident sizes are added under one name.
    QHash<QString, double> residentByName;
    QString name;
    // Only the line that opens a mapping starts with an address range; the lines after it, up to
    // the next such line, belong to that mapping.
    static const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ "));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (header.match(line).hasMatch()) {
            const QStringList fields = line.simplified().split(QLatin1Char(' '));
            // Five fields come before the path, which may itself hold spaces and is joined again.
            // With five fields or fewer the mapping has no name.
            name = fields.size() > 5 ? fields.mid(5).join(QLatin1Char(' ')) : QStringLiteral("[anon]");
        } else if (line.startsWith(QLatin1String("Rss:"))) {
            residentByName[name] += line.simplified().split(QLatin1Char(' ')).value(1).toDouble() / 1024;
        }
    }
    QList<QPair<double, QString>> sorted;
    for (auto it = residentByName.begin(); it != residentByName.end(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList lines;
    // The path is filled in last, so that a percent sign in it is not taken for a placeholder.
    for (const auto& [megabytes, mapping] : sorted.mid(0, count))
        lines.append(QStringLiteral("      %1 MB  %2").arg(megabytes, 6, 'f', 1).arg(mapping));
    return lines.join(QLatin1Char('\n'));
}

QHash<QString, std::pair<QString, double>> threadCpuOf(qint64 pid)
{
    QHash<QString, std::pair<QString, double>> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        // A thread may end between the listing and the opening; it is left out.
        if (!schedstat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        // The first field is the time spent running, in nanoseconds: 1500000000 gives 1.5 s.
        const double seconds = schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        threads.insert(tid, {QString::fromUtf8(comm.readAll().trimmed()), seconds});
    }
    return threads;
}

double cpuPercentBetween(const QHash<QString, std::pair<QString, double>>& before,
                         const QHash<QString, std::pair<QString, double>>& after, double seconds)
{
    double total = 0;
    QList<QPair<double, QString>> taken;
    for (auto it = after.begin(); it != after.end(); ++it) {
        // A thread missing from the first reading started in between, so all its time counts.
        const double used = it.value().second - before.value(it.key(), {QString(), 0.0}).second;
        total += used;
        if (used > 0)
            taken.append({used, it.value().first});
    }
    // Being set is enough, whatever the value. Only the six busiest threads are printed, but the
    // total covers all in the second reading.
    if (qEnvironmentVariableIsSet("RESTMEMORY_MAPPINGS")) {
        std::sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [used, name] : taken.mid(0, 6))
            std::printf("      %7.2f ms  %s\n", used * 1000, qPrintable(name));
    }
    // The seconds must not be zero. 0.015 s of CPU over 30 s gives 0.05 %; several busy threads
    // can exceed 100 %.
    return 100 * total / seconds;
}

qint64 mainThreadWakeUpsOf(qint64 pid)
{
    // The main thread's id equals the process id, hence the same number twice.
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // Matching from the start of the line keeps the nonvoluntary count out.
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return 0;
}

QHash<QString, std::pair<QString, qint64>> threadWakeUpsOf(qint64 pid)
{
    QHash<QString, std::pair<QString, qint64>> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        std::pair<QString, qint64> thread{QString(), 0};
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The name and both counts come from one file, so they belong to the same thread.
            if (line.startsWith("Name:"))
                thread.first = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                thread.second += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        threads.insert(tid, thread);
    }
    return threads;
}

qint64 printWakeUpsBetween(const QHash<QString, std::pair<QString, qint64>>& before,
                           const QHash<QString, std::pair<QString, qint64>>& after)
{
    QList<QPair<qint64, QString>> woken;
    qint64 total = 0;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const qint64 count = it.value().second - before.value(it.key(), {QString(), 0}).second;
        total += count;
        // The id is printed beside the name to tell apart threads that share one. Idle threads are
        // not listed.
        if (count > 0)
            woken.append({count, QStringLiteral("%1 (%2)").arg(it.value().first, it.key())});
    }
    std::sort(woken.begin(), woken.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [count, thread] : woken)
        std::printf("      %6lld wake-ups  %s\n", count, qPrintable(thread));
    return total;
}

int webViewProcessesUnder(qint64 pid)
{
    const QList<ProcessTree::Process> below = ProcessTree::runningDescendantsOf(pid);
    // The prefix also matches a process name that has been cut short.
    return int(std::count_if(below.begin(), below.end(), [](const ProcessTree::Process& process) {
        return process.name.startsWith("QtWebEngine") || process.name == "vorlin-webview";
    }));
}
