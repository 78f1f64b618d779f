#pragma once

#include "base/Error.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// How an input source is attached to the machine.
enum class AudioTransport {
    Unknown = 0, // nothing tells; treated like an external device
    BuiltIn,
    Usb,
    Bluetooth,
    Virtual, // a monitor of an output, or a source that only processes other sources
};

// One input source of the sound server, as read at one moment.
struct AudioSourceInfo {
    QString name;        // the server's source name: stable, used as the device id
    QString description; // what people see; may be empty
    double sampleRateHz = 0;
    int channelCount = 0; // 0: the source delivers nothing
    AudioTransport transport = AudioTransport::Unknown;
    bool isAlive = false; // linked, and its active port (if any) is not unplugged
};

// Which part of the server's state changed.
enum class AudioDeviceChange {
    Invalid = 0,
    SourceList,    // a source was added, removed or changed
    DefaultSource, // the server's default input may have changed
};

// The machine's audio inputs. Implemented on libpulse; a fake in tests.
// All members may be called from any thread; they block until the server answered (or timed out).
class AudioDeviceBackend {
public:
    using ChangeHandler = std::function<void(AudioDeviceChange change)>;

    virtual ~AudioDeviceBackend() = default;

    // Every source, in the server's order. An error when the server cannot be asked.
    virtual std::optional<QList<AudioSourceInfo>> sources(Error* error) = 0;
    // The server's default source name; empty when unknown.
    virtual QString defaultSourceName() = 0;
    // Calls the handler for every change until stopWatching() or destruction, on a thread of the
    // backend's own (never the caller's); the handler must not call back into the backend's
    // watching functions. Returns an error when the subscription failed.
    virtual std::optional<Error> startWatching(ChangeHandler handler) = 0;
    // After return the handler is not running and will not be called again.
    virtual void stopWatching() = 0;

    // The libpulse backend; it connects on first use and again after the server went away.
    static std::unique_ptr<AudioDeviceBackend> createDefault();
};
