#pragma once

#include "base/Error.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

// One client connection to the sound server, with its own threaded main loop: the thread on which
// every libpulse callback of this connection runs. Shared by our libpulse backends only.
//
// Locking: libpulse objects of this connection may only be touched with the loop locked (a Lock
// in scope), except inside callbacks, which already run locked on the loop thread. Never take a
// Lock on the loop thread itself, and never destroy the connection from a callback.
class PulseConnection {
public:
    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_mainloop;
    };

    // Starts the loop thread and connects; fails after the time-out or when the server refuses.
    static std::unique_ptr<PulseConnection> connect(const QString& clientName, std::chrono::milliseconds timeout,
                                                    Error* error);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return m_context; }
    pa_threaded_mainloop* mainloop() const { return m_mainloop; }

    enum WaitRule { UntilDisconnected, EvenWhenDisconnected };
    // With the lock held: waits (releasing the lock meanwhile) until done() holds, woken by signal();
    // false when the time-out passed or (UntilDisconnected) the connection broke first.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                 WaitRule rule = UntilDisconnected);
    // With the lock held: waits for a query whose callback sets done and calls signal(); cancels it
    // on a time-out. Takes over the operation (null: the query could not be sent).
    bool await(pa_operation* operation, const bool& done, std::chrono::milliseconds timeout);
    // Wakes waitFor(); call from callbacks.
    void signal();
    bool isConnected() const;

    // The failure of the last operation of this connection, as an Error of the given domain.
    Error lastError(const QString& domain, const QString& what) const;

    // A server error code in the form our messages use.
    static QString errorText(int code);

private:
    PulseConnection() = default;

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
};
