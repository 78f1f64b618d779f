/*
 * Lists the sound server's input sources, names its default one and reports changes to either,
 * over one connection made when first needed. Each query takes m_mutex, gets the connection from
 * connectionLocked(), locks the loop, sends an operation and sleeps in await() until the callback
 * on the loop thread has filled a Query on the caller's stack. Locks are taken in that order,
 * m_mutex before the loop. The change handler runs on the loop thread with the loop locked, so it
 * must not call back into this class; it should hand the work to another thread.
 */
#include "PulseAudioDeviceBackend.h"

#include <pulse/pulseaudio.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto ConnectTimeout = 3s;
// The limits add up: a call that has to reconnect, subscribe again and then query can block for 3
// + 3 + 3 = 9 seconds, holding m_mutex throughout.
constexpr auto QueryTimeout = 3s;
const QString Domain = QStringLiteral("AudioDeviceBackend");

// A missing list or key gives a null string, which equals none of the names it is compared with
// below.
QString property(const pa_proplist* properties, const char* key)
{
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// The order decides when several properties match. The monitor of a PCI output is Virtual although
// its bus is "pci", and a USB device is Usb even with an "internal" form factor.
AudioTransport transportOf(const pa_source_info& info)
{
    const QString deviceClass = property(info.proplist, PA_PROP_DEVICE_CLASS);
    // "abstract" and "filter" sources only carry what other sources or outputs produce.
    if (info.monitor_of_sink != PA_INVALID_INDEX || deviceClass == QLatin1String("monitor")
        || deviceClass == QLatin1String("abstract") || deviceClass == QLatin1String("filter"))
        return AudioTransport::Virtual;
    const QString bus = property(info.proplist, PA_PROP_DEVICE_BUS);
    if (bus == QLatin1String("bluetooth"))
        return AudioTransport::Bluetooth;
    if (bus == QLatin1String("usb"))
        return AudioTransport::Usb;
    if (property(info.proplist, PA_PROP_DEVICE_FORM_FACTOR) == QLatin1String("internal")
        || bus == QLatin1String("pci") || bus == QLatin1String("platform") || bus == QLatin1String("isa"))
        return AudioTransport::BuiltIn;
    return AudioTransport::Unknown;
}

// Only a definite "not available" on the active port counts as dead. A source without ports, or
// whose port availability is unknown, stays alive, as does a suspended one.
bool isAlive(const pa_source_info& info)
{
    if (info.state == PA_SOURCE_INVALID_STATE || info.state == PA_SOURCE_UNLINKED)
        return false;
    return !(info.active_port && info.active_port->available == PA_PORT_AVAILABLE_NO);
}

} // namespace

std::unique_ptr<AudioDeviceBackend> AudioDeviceBackend::createDefault()
{
    return std::make_unique<PulseAudioDeviceBackend>();
}

// The subscription callback holds this and reads m_handler, which is destroyed before m_connection
// stops the loop thread, so the callback has to be removed first.
PulseAudioDeviceBackend::~PulseAudioDeviceBackend()
{
    stopWatching();
}

// The pointer is good only while m_mutex stays held, since a later call may replace the
// connection. A lost server is noticed here, on the next call, and not when it goes away.
PulseConnection* PulseAudioDeviceBackend::connectionLocked(Error* error)
{
    if (m_connection && m_connection->isConnected())
        return m_connection.get();
    m_connection.reset();
    Error failure;
    m_connection = PulseConnection::connect(QStringLiteral("Vorlin devices"), ConnectTimeout, &failure);
    if (!m_connection) {
        if (error)
            *error = failure;
        return nullptr;
    }
    // m_handler outlives the connection it was registered on, so a new connection needs its own
    // subscription.
    if (m_handler) {
        if (auto failed = subscribeLocked()) {
            if (error)
                *error = *failed;
            // A connection kept without its subscription would be returned as good by the next
            // call, and watching would stay silent; dropping it makes that call try again.
            m_connection.reset();
            return nullptr;
        }
    }
    return m_connection.get();
}

std::optional<QList<AudioSourceInfo>> PulseAudioDeviceBackend::sources(Error* error)
{
    std::lock_guard guard(m_mutex);
    PulseConnection* connection = connectionLocked(error);
    if (!connection)
        return std::nullopt;
    struct Query {
        PulseConnection* connection;
        QList<AudioSourceInfo> sources;
        bool done = false;
    } query{connection};
    // Held from sending to await(), so the callback cannot run before the wait begins; it is
    // released before query goes out of scope.
    PulseConnection::Lock lock(*connection);
    pa_operation* operation = pa_context_get_source_info_list(
        connection->context(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* query = static_cast<Query*>(data);
            // The callback runs once for each source and once more with eol set, when info must
            // not be read.
            if (eol) {
                query->done = true;
                query->connection->signal();
                return;
            }
            // The strings are copied because info is valid only during the callback.
            query->sources.append({
                .name = QString::fromUtf8(info->name),
                .description = QString::fromUtf8(info->description ? info->description : ""),
                .sampleRateHz = double(info->sample_spec.rate),
                .channelCount = int(info->sample_spec.channels),
                .transport = transportOf(*info),
                .isAlive = isAlive(*info),
            });
        },
        &query);
    if (!connection->await(operation, query.done, QueryTimeout)) {
        if (error)
            *error = connection->lastError(Domain, QStringLiteral("读取输入设备失败"));
        return std::nullopt;
    }
    return query.sources;
}

QString PulseAudioDeviceBackend::defaultSourceName()
{
    std::lock_guard guard(m_mutex);
    PulseConnection* connection = connectionLocked(nullptr);
    if (!connection)
        return {};
    struct Query {
        PulseConnection* connection;
        QString name;
        bool done = false;
    } query{connection};
    PulseConnection::Lock lock(*connection);
    pa_operation* operation = pa_context_get_server_info(
        connection->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* query = static_cast<Query*>(data);
            if (info && info->default_source_name)
                query->name = QString::fromUtf8(info->default_source_name);
            query->done = true;
            query->connection->signal();
        },
        &query);
    // An unreachable server, a time-out and a server without a default source all come back as an
    // empty name.
    return connection->await(operation, query.done, QueryTimeout) ? query.name : QString();
}

std::optional<Error> PulseAudioDeviceBackend::startWatching(ChangeHandler handler)
{
    std::lock_guard guard(m_mutex);
    if (m_connection && m_connection->isConnected()) {
        {
            // The callback may be reading the old handler on the loop thread. The inner scope
            // gives the lock back before subscribeLocked() takes its own and waits.
            PulseConnection::Lock lock(*m_connection);
            m_handler = std::move(handler);
        }
        return subscribeLocked();
    }
    m_handler = std::move(handler); // no connection yet, so no callback reads it
    Error error;
    if (!connectionLocked(&error)) // subscribes on success
        return error;
    return std::nullopt;
}

std::optional<Error> PulseAudioDeviceBackend::subscribeLocked()
{
    struct Query {
        PulseConnection* connection;
        bool done = false;
        bool success = false;
    } query{m_connection.get()};
    PulseConnection::Lock lock(*m_connection);
    // Installed before the subscription is requested, so that no early event is missed.
    pa_context_set_subscribe_callback(
        m_connection->context(),
        [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* data) {
            auto* self = static_cast<PulseAudioDeviceBackend*>(data);
            // The mask drops the kind of event, so a source that was added, removed or changed
            // reports SourceList alike.
            const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            // m_handler changes only with the loop locked, which this callback runs under.
            if (!self->m_handler)
                return;
            if (facility == PA_SUBSCRIPTION_EVENT_SOURCE)
                self->m_handler(AudioDeviceChange::SourceList);
            else if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
                self->m_handler(AudioDeviceChange::DefaultSource);
        },
        this);
    pa_operation* operation = pa_context_subscribe(
        m_connection->context(), pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
        [](pa_context*, int success, void* data) {
            auto* query = static_cast<Query*>(data);
            query->success = success;
            query->done = true;
            query->connection->signal();
        },
        &query);
    // The request can fail in two ways: no answer in time, or an answer that refuses it.
    if (!m_connection->await(operation, query.done, QueryTimeout) || !query.success)
        return m_connection->lastError(Domain, QStringLiteral("订阅设备变化失败"));
    return std::nullopt;
}

void PulseAudioDeviceBackend::stopWatching()
{
    std::lock_guard guard(m_mutex);
    if (!m_connection) {
        m_handler = nullptr;
        return;
    }
    // Taking the loop lock waits for a running callback to finish, so the handler is not called
    // once this returns. The connection stays open for later queries.
    PulseConnection::Lock lock(*m_connection);
    pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
    m_handler = nullptr;
}
