/*
 * Backs the folder with real files and pipes: plugIn() makes a pipe, keeps its read end under the
 * node's path and only then creates an empty file there, so whoever finds the file can already
 * open it. The opener takes that entry out, so a node opens once per plugIn() and its descriptor
 * passes to the caller. Read ends that were not taken are closed at destruction.
 */
#include "FakeInputFolder.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <linux/input.h>

#include <fcntl.h>
#include <unistd.h>

FakeInputFolder::FakeInputFolder()
    : m_path(TestEnvironment::home() + QStringLiteral("/input-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QDir().mkpath(m_path);
}

FakeInputFolder::~FakeInputFolder()
{
    for (const Pending& pending : std::as_const(*m_pending))
        ::close(pending.descriptor);
    QDir(m_path).removeRecursively();
}

FunctionKeyReader::Opener FakeInputFolder::opener()
{
    // The lambda shares the table, so a keyboard plugged in after opener() was called can be
    // opened too.
    return [pending = m_pending](const QString& path) -> std::optional<FunctionKeyReader::OpenedDevice> {
        if (!pending->contains(path))
            return std::nullopt;
        const Pending taken = pending->take(path);
        InputMonitor::EvdevIdentity identity = taken.identity;
        identity.node = path;
        return FunctionKeyReader::OpenedDevice{.descriptor = taken.descriptor, .identity = identity};
    };
}

int FakeInputFolder::plugIn(const QString& name, const InputMonitor::EvdevIdentity& identity)
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const QString node = m_path + QLatin1Char('/') + name;
    m_pending->insert(node, {.descriptor = ends[0], .identity = identity});
    addOther(name);
    return ends[1];
}

void FakeInputFolder::addOther(const QString& name)
{
    QFile node(m_path + QLatin1Char('/') + name);
    node.open(QIODevice::WriteOnly);
}

void FakeInputFolder::unplug(const QString& name)
{
    QFile::remove(m_path + QLatin1Char('/') + name);
}

bool FakeInputFolder::writeFunctionKey(int keyboard, bool pressed)
{
    // EV_SYN ends the evdev packet; one write puts it into the pipe together with the key record.
    const input_event records[] = {
        {.type = EV_KEY, .code = KEY_FN, .value = pressed ? 1 : 0},
        {.type = EV_SYN, .code = SYN_REPORT, .value = 0},
    };
    return ::write(keyboard, records, sizeof(records)) == ssize_t(sizeof(records));
}
