/*
 * Stores each secret as one item in the default keyring, found again by its scope and key
 * attributes. The calls block the calling thread, and each libsecret call gets a TimedCancellable
 * whose own thread cancels it when its time is up. Results are judged by the GError where a plain
 * return value would mix up "nothing there" with "failed".
 */
#include "LibsecretSecretStore.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A Secret Service may wait for a prompt (an unlock or a new keyring) that nobody answers:
// every call is cancelled when it has not finished in time.
constexpr auto kCallTimeout = 30s;
constexpr auto kProbeTimeout = 5s;

// Cancels its GCancellable after the timeout unless it is destroyed first. Declare one just before
// the blocking call and let it live until the call returns; its destructor ends the timer thread
// at once instead of waiting out the rest.
class TimedCancellable {
public:
    explicit TimedCancellable(std::chrono::seconds timeout)
        : m_cancellable(g_cancellable_new())
        , m_timer([this, timeout] {
            std::unique_lock lock(m_mutex);
            // wait_for returns the predicate's value, so false means the time ran out with the
            // call still going. The predicate also covers spurious wake-ups and a destructor that
            // ran before the wait began.
            if (!m_wake.wait_for(lock, timeout, [this] { return m_done; }))
                g_cancellable_cancel(m_cancellable);
        })
    {
    }
    ~TimedCancellable()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        // The thread uses the cancellable and the members, so it must have ended before the
        // reference is dropped.
        m_timer.join();
        g_object_unref(m_cancellable);
    }
    TimedCancellable(const TimedCancellable&) = delete;
    TimedCancellable& operator=(const TimedCancellable&) = delete;

    GCancellable* get() const { return m_cancellable; }

private:
    GCancellable* m_cancellable;
    std::mutex m_mutex; // guards m_done
    std::condition_variable m_wake;
    bool m_done = false;
    // Must stay the last member: the thread starts while the members are initialised, in
    // declaration order, and uses those above at once.
    std::thread m_timer;
};

// The attribute names here must match the name and value pairs passed to each libsecret call,
// whose lists end with a null pointer.
const SecretSchema* schema()
{
    static const SecretSchema vorlinSchema = {
        "com.vorlin.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &vorlinSchema;
}

// Asks the bus itself whether the name is owned, which starts no service. No session bus, an error
// or no reply within 2000 ms all count as not owned.
bool serviceNameHasOwner()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.secrets"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                                                  &error);
    bool owned = false;
    if (reply) {
        gboolean value = FALSE;
        g_variant_get(reply, "(b)", &value);
        owned = value;
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_object_unref(bus);
    return owned;
}

} // namespace

LibsecretSecretStore::LibsecretSecretStore(QString scope)
    : m_scope(std::move(scope))
{
}

bool LibsecretSecretStore::isAvailable()
{
    if (!serviceNameHasOwner())
        return false;
    GError* error = nullptr;
    TimedCancellable cancellable(kProbeTimeout);
    // The probe item need not exist: a lookup without a match returns null and sets no error,
    // which is answer enough.
    gchar* found = secret_password_lookup_sync(schema(), cancellable.get(), &error, "scope", "probe", "key", "probe",
                                               nullptr);
    const bool answered = error == nullptr;
    g_clear_error(&error);
    secret_password_free(found);
    return answered;
}

SecretStore::Lookup LibsecretSecretStore::read(const QString& key)
{
    // The byte arrays are named so that the pointers from constData() stay valid throughout the
    // call.
    const QByteArray scope = m_scope.toUtf8();
    const QByteArray name = key.toUtf8();
    GError* error = nullptr;
    TimedCancellable cancellable(kCallTimeout);
    gchar* found = secret_password_lookup_sync(schema(), cancellable.get(), &error, "scope", scope.constData(),
                                               "key", name.constData(), nullptr);
    // A null result alone is ambiguous; only the error separates a timeout or a refused unlock
    // from an absent secret.
    const bool failed = error != nullptr;
    g_clear_error(&error);
    if (failed)
        return Lookup::failed();
    if (!found)
        return Lookup::absent();
    // Copied into the QString before libsecret's buffer is wiped and freed.
    QString value = QString::fromUtf8(found);
    secret_password_free(found);
    return Lookup::found(value);
}

bool LibsecretSecretStore::write(const QString& key, const QString& value)
{
    const QByteArray scope = m_scope.toUtf8();
    const QByteArray name = key.toUtf8();
    const QByteArray secret = value.toUtf8();
    const QByteArray label = QStringLiteral("Vorlin %1").arg(key).toUtf8();
    GError* error = nullptr;
    TimedCancellable cancellable(kCallTimeout);
    // An item with the same scope and key is updated, so writing a key twice leaves one secret.
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                       secret.constData(), cancellable.get(), &error, "scope",
                                                       scope.constData(), "key", name.constData(), nullptr);
    g_clear_error(&error);
    return stored;
}

bool LibsecretSecretStore::remove(const QString& key)
{
    const QByteArray scope = m_scope.toUtf8();
    const QByteArray name = key.toUtf8();
    GError* error = nullptr;
    TimedCancellable cancellable(kCallTimeout);
    secret_password_clear_sync(schema(), cancellable.get(), &error, "scope", scope.constData(), "key",
                               name.constData(), nullptr);
    // The call's own result is false when nothing matched, so the error decides, and removing an
    // absent key succeeds.
    const bool ok = error == nullptr;
    g_clear_error(&error);
    return ok;
}

QString LibsecretSecretStore::backendName() const
{
    return QStringLiteral("secret-service");
}
