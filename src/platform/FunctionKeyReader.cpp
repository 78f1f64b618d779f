/*
 * Opens the evdev nodes that report Fn and turns their byte streams into press and release calls.
 * Each descriptor gets a Device with a notifier; when the event loop finds it readable, read()
 * drains it and calls the key handler. At the stream's end or on an error, remove() closes the
 * descriptor and calls the gone handler.
 */
#include "FunctionKeyReader.h"

#include "platform/VirtualKeyTable.h"

#include <QDir>
#include <QSocketNotifier>

#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Held by unique_ptr so that its address stays the same while m_devices grows: the notifier's
// lambda keeps a plain pointer to it. It does not close its descriptor itself; remove() and the
// reader's destructor do.
struct FunctionKeyReader::Device {
    int descriptor = -1;
    int sourceId = 0;
    InputMonitor::EvdevIdentity identity;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray pending; // the start of a record whose rest has not arrived yet
};

namespace {

constexpr size_t kLongBits = sizeof(unsigned long) * CHAR_BIT;

bool reportsFunctionKey(int descriptor)
{
    // One bit per key code from 0 to KEY_MAX, rounded up to whole words: 767 with 64-bit words
    // gives (767 + 64) / 64 = 12 words, 768 bits.
    unsigned long bits[(KEY_MAX + kLongBits) / kLongBits] = {};
    if (ioctl(descriptor, EVIOCGBIT(EV_KEY, sizeof(bits)), bits) < 0)
        return false;
    const int key = VirtualKeyTable::EvdevFunctionKey;
    // Code 464, for example, is bit 16 of word 7 when a word has 64 bits.
    return (bits[key / kLongBits] >> (key % kLongBits)) & 1UL;
}

} // namespace

FunctionKeyReader::FunctionKeyReader(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    // Device nodes are not regular files, so QDir lists them only with the System filter.
    for (const QString& name : dir.entryList({QStringLiteral("event*")}, QDir::System | QDir::Files, QDir::Name)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        input_id id = {};
        if (!reportsFunctionKey(descriptor) || ioctl(descriptor, EVIOCGID, &id) < 0) {
            ::close(descriptor);
            continue;
        }
        watch(descriptor, {.busType = id.bustype, .vendor = id.vendor, .product = id.product,
                           .node = QFile::decodeName(path)});
    }
}

FunctionKeyReader::~FunctionKeyReader()
{
    for (const auto& device : m_devices)
        ::close(device->descriptor);
}

int FunctionKeyReader::watch(int descriptor, const InputMonitor::EvdevIdentity& identity)
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    auto device = std::make_unique<Device>();
    device->descriptor = descriptor;
    // Ids count down from -1 and are not reused after a device goes.
    device->sourceId = m_nextSourceId--;
    device->identity = identity;
    device->notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    Device* raw = device.get();
    QObject::connect(device->notifier.get(), &QSocketNotifier::activated, [this, raw] { read(*raw); });
    m_devices.push_back(std::move(device));
    return raw->sourceId;
}

void FunctionKeyReader::setHandlers(KeyHandler onKey, GoneHandler onGone)
{
    m_onKey = std::move(onKey);
    m_onGone = std::move(onGone);
}

void FunctionKeyReader::read(Device& device)
{
    char buffer[64 * sizeof(input_event)];
    for (;;) {
        const ssize_t count = ::read(device.descriptor, buffer, sizeof(buffer));
        // A signal interrupted the call before any data came; try again.
        if (count < 0 && errno == EINTR)
            continue;
        // Everything available has been read; the notifier fires again when more arrives.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0) { // end of the stream, or the device is gone
            // This destroys the device, so nothing may touch it afterwards.
            remove(device.sourceId);
            return;
        }
        device.pending.append(buffer, count);
        // Only whole records are taken. With 24-byte records, 60 pending bytes give two records
        // and leave 12 for the next read.
        qsizetype at = 0;
        for (; at + qsizetype(sizeof(input_event)) <= device.pending.size(); at += sizeof(input_event)) {
            // Copied out because a record in the byte array need not be aligned for the struct.
            input_event event;
            std::memcpy(&event, device.pending.constData() + at, sizeof(event));
            // Value 2 is the kernel's auto-repeat: a held key is one press and one release.
            if (event.type == EV_KEY && event.code == VirtualKeyTable::EvdevFunctionKey && event.value != 2
                && m_onKey)
                m_onKey(device.sourceId, device.identity, event.value != 0);
        }
        device.pending.remove(0, at);
    }
}

void FunctionKeyReader::remove(int sourceId)
{
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                    [sourceId](const auto& device) { return device->sourceId == sourceId; });
    if (found == m_devices.end())
        return;
    ::close((*found)->descriptor);
    // The notifier is what is calling us: it goes once the call is over.
    (*found)->notifier.release()->deleteLater();
    // Erased before the handler runs, so isAvailable() already tells the new state there.
    m_devices.erase(found);
    if (m_onGone)
        m_onGone(sourceId);
}
