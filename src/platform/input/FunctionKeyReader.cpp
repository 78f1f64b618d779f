/*
 * Keeps m_devices in step with the device folder and turns their records into Fn events. rescan()
 * closes devices whose node has gone and offers each node not yet open to the opener; what it
 * takes goes to watch(), which gives it a socket notifier. The notifier calls read(), which cuts
 * the bytes into records and reports Fn to m_onKey. A device lost in either way ends in remove(),
 * which closes its descriptor and tells m_onDevice.
 */
#include "FunctionKeyReader.h"

#include "platform/input/VirtualKeyTable.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Held by unique_ptr so that its address stays put when m_devices grows: the notifier's lambda
// keeps a raw pointer to it.
struct FunctionKeyReader::Device {
    int descriptor = -1;
    int sourceId = 0;
    QString path; // the folder's node; empty for a descriptor handed in
    InputMonitor::EvdevIdentity identity;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray pending; // the start of a record whose rest has not arrived yet
};

namespace {

constexpr size_t kLongBits = sizeof(unsigned long) * CHAR_BIT;

bool reportsFunctionKey(int descriptor)
{
    // Room for the bits 0 to KEY_MAX, rounded up to whole longs: with KEY_MAX 767 and 64-bit
    // longs, (767 + 64) / 64 = 12.
    unsigned long bits[(KEY_MAX + kLongBits) / kLongBits] = {};
    if (ioctl(descriptor, EVIOCGBIT(EV_KEY, sizeof(bits)), bits) < 0)
        return false;
    const int key = VirtualKeyTable::EvdevFunctionKey;
    return (bits[key / kLongBits] >> (key % kLongBits)) & 1UL;
}

// The record's time when it is one of the steady clock's from the last minute; else now.
InputMonitor::Clock::time_point keyTime(const timeval& stamp)
{
    using namespace std::chrono;
    const InputMonitor::Clock::time_point now = InputMonitor::Clock::now();
    const InputMonitor::Clock::time_point time(duration_cast<InputMonitor::Clock::duration>(
        seconds(stamp.tv_sec) + microseconds(stamp.tv_usec)));
    // A wall-clock stamp lies far ahead of a clock that counts from boot and so becomes `now`, as
    // does one a minute old or more.
    return time <= now && time > now - minutes(1) ? time : now;
}

} // namespace

std::optional<FunctionKeyReader::OpenedDevice> FunctionKeyReader::openKeyboardWithFunctionKey(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    input_id id = {};
    // The descriptor has no owner until OpenedDevice is returned, so a refusal has to close it
    // here.
    if (!reportsFunctionKey(descriptor) || ioctl(descriptor, EVIOCGID, &id) < 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    // The key times on the steady clock, as the X server's are placed.
    int clock = CLOCK_MONOTONIC;
    (void)ioctl(descriptor, EVIOCSCLOCKID, &clock);
    return OpenedDevice{.descriptor = descriptor,
                        .identity = {.busType = id.bustype, .vendor = id.vendor, .product = id.product, .node = path}};
}

FunctionKeyReader::FunctionKeyReader(const QString& folder, Opener opener)
    : m_folder(folder)
    , m_opener(std::move(opener))
{
    if (m_folder.isEmpty())
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, [this] { rescan(); });
    // No handlers can be set yet: devices found by this first scan count for isAvailable() but are
    // not announced through m_onDevice.
    rescan();
}

FunctionKeyReader::~FunctionKeyReader()
{
    for (const auto& device : m_devices)
        ::close(device->descriptor);
}

int FunctionKeyReader::watch(int descriptor, const InputMonitor::EvdevIdentity& identity)
{
    return watch(descriptor, identity, QString());
}

int FunctionKeyReader::watch(int descriptor, const InputMonitor::EvdevIdentity& identity, const QString& path)
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    auto device = std::make_unique<Device>();
    device->descriptor = descriptor;
    // Ids run -1, -2, -3 and are not reused, so a keyboard plugged in again gets a new one.
    device->sourceId = m_nextSourceId--;
    device->path = path;
    device->identity = identity;
    device->notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    Device* raw = device.get();
    QObject::connect(device->notifier.get(), &QSocketNotifier::activated, [this, raw] { read(*raw); });
    m_devices.push_back(std::move(device));
    // Set before the handler runs, so isAvailable() already counts the new device there.
    m_deviceCount = int(m_devices.size());
    if (m_onDevice)
        m_onDevice(raw->sourceId, true);
    return raw->sourceId;
}

void FunctionKeyReader::setHandlers(KeyHandler onKey, DeviceHandler onDevice)
{
    m_onKey = std::move(onKey);
    m_onDevice = std::move(onDevice);
}

void FunctionKeyReader::moveToThread(QThread* thread)
{
    if (m_watcher)
        m_watcher->moveToThread(thread);
    // The notifiers have no parent object to move them along, and each fires only in the event
    // loop of the thread it lives in.
    for (const auto& device : m_devices)
        device->notifier->moveToThread(thread);
}

void FunctionKeyReader::rescan()
{
    // Until the folder exists (a machine without input devices yet), its parent says when it comes.
    const QString parent = QFileInfo(m_folder).absolutePath();
    const bool exists = QFileInfo(m_folder).isDir();
    const QStringList watched = m_watcher->directories();
    if (exists && !watched.contains(m_folder)) {
        m_watcher->addPath(m_folder);
        if (watched.contains(parent))
            m_watcher->removePath(parent);
    } else if (!exists && !watched.contains(parent) && QFileInfo(parent).isDir()) {
        m_watcher->addPath(parent);
    }
    const QDir dir(m_folder);
    // Device nodes are not regular files: without QDir::System the list would leave them out. A
    // missing folder gives an empty list, so all devices opened from it are removed below.
    const QStringList nodes = dir.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files, QDir::Name);
    QList<int> gone;
    for (const auto& device : m_devices) {
        // Descriptors handed in have no path and outlast any rescan.
        if (!device->path.isEmpty() && !nodes.contains(QFileInfo(device->path).fileName()))
            gone.append(device->sourceId);
    }
    // Ids are collected first because remove() erases from m_devices, which would break the loop
    // above.
    for (int sourceId : gone)
        remove(sourceId);
    for (const QString& name : nodes) {
        const QString path = dir.filePath(name);
        const bool open = std::any_of(m_devices.begin(), m_devices.end(),
                                      [&path](const auto& device) { return device->path == path; });
        if (open)
            continue;
        // A refused node is not remembered, so each rescan tries it again and picks up one that
        // has since become readable.
        if (const std::optional<OpenedDevice> opened = m_opener(path))
            watch(opened->descriptor, opened->identity, path);
    }
}

void FunctionKeyReader::read(Device& device)
{
    char buffer[64 * sizeof(input_event)];
    // Reads until the descriptor has nothing more; this relies on O_NONBLOCK, without which the
    // last read would block the thread.
    for (;;) {
        const ssize_t count = ::read(device.descriptor, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0) { // end of the stream, or the device is gone
            // This destroys `device`, so nothing may touch it afterwards.
            remove(device.sourceId);
            return;
        }
        device.pending.append(buffer, count);
        qsizetype at = 0;
        // With 24-byte records, 60 pending bytes give two records and leave 12 bytes for the next
        // read to complete. The copy into `event` is needed because the bytes may not be aligned
        // for the struct.
        for (; at + qsizetype(sizeof(input_event)) <= device.pending.size(); at += sizeof(input_event)) {
            input_event event;
            std::memcpy(&event, device.pending.constData() + at, sizeof(event));
            // Value 2 is the kernel's auto-repeat: a held key is one press and one release.
            if (event.type == EV_KEY && event.code == VirtualKeyTable::EvdevFunctionKey && event.value != 2
                && m_onKey)
                m_onKey(device.sourceId, device.identity, event.value != 0, keyTime(event.time));
        }
        device.pending.remove(0, at);
    }
}

// Takes the id by value: read() passes it from the Device erased here, and m_onDevice still needs
// it after that. An unknown id does nothing.
void FunctionKeyReader::remove(int sourceId)
{
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [sourceId](const auto& device) { return device->sourceId == sourceId; });
    if (found == m_devices.end())
        return;
    ::close((*found)->descriptor);
    // The notifier may be what is calling us: it goes once the call is over.
    (*found)->notifier.release()->deleteLater();
    m_devices.erase(found);
    m_deviceCount = int(m_devices.size());
    if (m_onDevice)
        m_onDevice(sourceId, false);
}
