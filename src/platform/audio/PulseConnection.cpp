/*
 * Runs a libpulse context on its own loop thread and lets other threads wait for its asynchronous
 * answers. A caller locks the loop, starts an operation and sleeps in waitFor() or await(), which
 * release the lock so that callbacks can run; these store their result and call signal(). Context
 * state changes signal too, so a broken connection also wakes the waiter.
 */
#include "PulseConnection.h"

#include <pulse/pulseaudio.h>

// Keeps the loop pointer and not the connection, so unlocking still works after connect() has
// moved its unique_ptr into the return value.
PulseConnection::Lock::Lock(PulseConnection& connection) : m_mainloop(connection.m_mainloop)
{
    pa_threaded_mainloop_lock(m_mainloop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_mainloop);
}

std::unique_ptr<PulseConnection> PulseConnection::connect(const QString& clientName, std::chrono::milliseconds timeout,
                                                          Error* error)
{
    const QString domain = QStringLiteral("PulseAudio");
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->m_mainloop = pa_threaded_mainloop_new();
    if (!connection->m_mainloop) {
        if (error)
            *error = {.domain = domain, .code = PA_ERR_INTERNAL, .description = QStringLiteral("无法创建音频主循环")};
        return nullptr;
    }
    connection->m_context =
        pa_context_new(pa_threaded_mainloop_get_api(connection->m_mainloop), clientName.toUtf8().constData());
    if (!connection->m_context || pa_threaded_mainloop_start(connection->m_mainloop) < 0) {
        if (error)
            *error = {.domain = domain, .code = PA_ERR_INTERNAL, .description = QStringLiteral("无法启动音频主循环")};
        return nullptr;
    }
    pa_context_set_state_callback(
        connection->m_context,
        [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->signal(); }, connection.get());

    // Declared after connection, so on the failing returns below it unlocks before the destructor
    // stops the loop, which must not happen with the lock held.
    Lock lock(*connection);
    // The null server name selects the default server; the flag keeps libpulse from launching one
    // when none runs.
    if (pa_context_connect(connection->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        if (error)
            *error = connection->lastError(domain, QStringLiteral("连接音频服务失败"));
        return nullptr;
    }
    pa_context* context = connection->m_context;
    const bool ready = connection->waitFor(
        [context] {
            const pa_context_state_t state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        timeout);
    // A refusal also ends the wait with ready set, so the state has to be checked again; only a
    // time-out leaves ready false.
    if (!ready || pa_context_get_state(context) != PA_CONTEXT_READY) {
        if (error) {
            *error = connection->lastError(domain, QStringLiteral("连接音频服务失败"));
            if (!ready)
                error->code = PA_ERR_TIMEOUT;
        }
        return nullptr;
    }
    return connection;
}

// Stopping the loop first ends all callbacks, so the context can then be touched without a lock.
// The loop goes last because the context uses its API. Either pointer is null when connect()
// failed early.
PulseConnection::~PulseConnection()
{
    if (m_mainloop)
        pa_threaded_mainloop_stop(m_mainloop);
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_mainloop)
        pa_threaded_mainloop_free(m_mainloop);
}

bool PulseConnection::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout, WaitRule rule)
{
    struct Alarm {
        PulseConnection* connection;
        bool fired = false;
    } alarm{this};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(timeout.count()) * PA_USEC_PER_MSEC);
    // The wait below has no time limit of its own, so a timer on the loop signals it. For 3 s it
    // is set 3000 * 1000 = 3,000,000 microseconds ahead.
    pa_time_event* event = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* alarm = static_cast<Alarm*>(data);
            alarm->fired = true;
            alarm->connection->signal();
        },
        &alarm);
    bool result = false;
    for (;;) {
        // Checked before the alarm and the connection state, so a result that arrives together
        // with either still counts. Any signal wakes the wait, hence the loop.
        if (done()) {
            result = true;
            break;
        }
        if (alarm.fired || (rule == UntilDisconnected && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))))
            break;
        pa_threaded_mainloop_wait(m_mainloop);
    }
    // The timer points at alarm on this stack and must be gone before returning.
    api->time_free(event);
    return result;
}

bool PulseConnection::await(pa_operation* operation, const bool& done, std::chrono::milliseconds timeout)
{
    if (!operation)
        return false;
    const bool finished = waitFor([&] { return done; }, timeout);
    // Without the cancel, a late answer would write into the caller's Query after it has gone out
    // of scope.
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

void PulseConnection::signal()
{
    // The 0 means the callback does not wait for the woken thread, which continues once the loop
    // lock is free.
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

bool PulseConnection::isConnected() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

// The context keeps only its latest error code, so call this before starting another operation.
Error PulseConnection::lastError(const QString& domain, const QString& what) const
{
    const int code = m_context ? pa_context_errno(m_context) : PA_ERR_INTERNAL;
    return {.domain = domain, .code = code, .description = what + QStringLiteral(": ") + errorText(code)};
}

QString PulseConnection::errorText(int code)
{
    return QString::number(code) + QStringLiteral(" (") + QString::fromUtf8(pa_strerror(code)) + QLatin1Char(')');
}
