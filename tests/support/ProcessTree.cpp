#include "ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace ProcessTree {

QList<Process> runningDescendantsOf(qint64 pid)
{
    struct Entry {
        qint64 parent;
        QByteArray name;
    };
    QHash<qint64, Entry> processes;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …": the name may hold spaces, the fields after it do not.
        const QByteArray line = stat.readAll();
        const qsizetype nameStart = line.indexOf('(');
        const qsizetype nameEnd = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
        if (nameStart >= 0 && fields.size() > 1 && fields[0] != "Z")
            processes.insert(entry.toLongLong(), {fields[1].toLongLong(), line.mid(nameStart + 1, nameEnd - nameStart - 1)});
    }
    QList<Process> found;
    for (auto it = processes.cbegin(); it != processes.cend(); ++it) {
        // Up its ancestors (a short chain) to the process, or to the first process.
        for (qint64 ancestor = it.value().parent; ancestor > 1; ancestor = processes.value(ancestor).parent) {
            if (ancestor == pid) {
                found.append({it.key(), it.value().name});
                break;
            }
        }
    }
    return found;
}

} // namespace ProcessTree
