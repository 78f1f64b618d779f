/*
 * Merges three D-Bus sources into one locked flag. The constructor starts the logind lookup and
 * both screen saver watches; their replies and change signals all end in set(), which keeps the
 * last word of each source in m_sources and emits lockedChanged only when the combined value
 * flips. Logind needs a step more than the savers: the session's object path has to be known
 * before its property signal can be connected and LockedHint read.
 */
#include "ScreenLock.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kCallTimeoutMs = 5000;

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kLockedHint = QStringLiteral("LockedHint");

// Runs the handler with the reply once the call ends (errors included), then lets the watcher go.
template <typename Handler>
void whenAnswered(QObject* context, const QDBusPendingCall& call, Handler handler)
{
    // The watcher is a child of the context: if the context is destroyed before the answer comes,
    // the watcher goes too and the handler is not called.
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, handler] {
        // Deletion waits for the event loop, so the handler can still read the watcher below.
        watcher->deleteLater();
        handler(*watcher);
    });
}

} // namespace

// Any source but FreedesktopScreenSaver gets the GNOME address, so Logind must not be passed here.
ScreenLock::ScreenSaverAddress ScreenLock::address(Source source)
{
    if (source == FreedesktopScreenSaver)
        return {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver")};
    return {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver")};
}

ScreenLock& ScreenLock::shared()
{
    static ScreenLock* instance = new ScreenLock({
        .systemBus = QDBusConnection::systemBus(),
        .sessionBus = QDBusConnection::sessionBus(),
        .sessionId = qEnvironmentVariable("XDG_SESSION_ID"),
        .processId = quint32(getpid()),
    }); // kept for the life of the process
    return *instance;
}

ScreenLock::ScreenLock(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    watchLogind();
    // The D-Bus connection takes a slot by its signature and the signal carries only the bool, so
    // each saver has a slot of its own that adds the source.
    watchScreenSaver(FreedesktopScreenSaver, SLOT(freedesktopActiveChanged(bool)));
    watchScreenSaver(GnomeScreenSaver, SLOT(gnomeActiveChanged(bool)));
}

void ScreenLock::watchLogind()
{
    QDBusConnection& bus = m_options.systemBus;
    if (!bus.isConnected())
        return;
    const QString manager = QStringLiteral("/org/freedesktop/login1");
    const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    QDBusMessage call;
    if (m_options.sessionId.isEmpty()) {
        call = QDBusMessage::createMethodCall(kLogindService, manager, managerInterface,
                                              QStringLiteral("GetSessionByPID"));
        // Has to stay a quint32: it travels as D-Bus type u, which GetSessionByPID expects.
        call << m_options.processId;
    } else {
        call = QDBusMessage::createMethodCall(kLogindService, manager, managerInterface, QStringLiteral("GetSession"));
        call << m_options.sessionId;
    }
    // bus refers to the member in m_options, not to a local copy, so the captured reference is
    // still valid when the reply arrives; the callback cannot run after this object is destroyed.
    whenAnswered(this, bus.asyncCall(call, kCallTimeoutMs), [this, &bus](const QDBusPendingCall& answer) {
        const QDBusPendingReply<QDBusObjectPath> reply = answer;
        if (reply.isError())
            return; // no logind, or not a login session of its
        m_sessionPath = reply.value().path();
        // Subscribed before the first read, so that a lock change between the two is not missed.
        bus.connect(kLogindService, m_sessionPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(logindPropertiesChanged(QString, QVariantMap, QStringList)));
        readLockedHint();
    });
}

void ScreenLock::readLockedHint()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogindService, m_sessionPath, kPropertiesInterface, QStringLiteral("Get"));
    call << kSessionInterface << kLockedHint;
    whenAnswered(this, m_options.systemBus.asyncCall(call, kCallTimeoutMs), [this](const QDBusPendingCall& answer) {
        // Properties.Get wraps its result in a D-Bus variant, hence the second unwrapping below.
        // After an error the source keeps its former value.
        const QDBusPendingReply<QDBusVariant> reply = answer;
        if (!reply.isError())
            set(Logind, reply.value().variant().toBool());
    });
}

void ScreenLock::logindPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated)
{
    // The object's other interfaces send their changes through this same signal.
    if (interface != kSessionInterface)
        return;
    // A changed property comes either with its new value or, among the invalidated ones, by name
    // only; then it has to be fetched again.
    if (changed.contains(kLockedHint))
        set(Logind, changed.value(kLockedHint).toBool());
    else if (invalidated.contains(kLockedHint))
        readLockedHint();
}

void ScreenLock::watchScreenSaver(Source source, const char* slot)
{
    QDBusConnection& bus = m_options.sessionBus;
    if (!bus.isConnected())
        return;
    const ScreenSaverAddress saver = address(source);
    // Naming the service makes the bus connection accept the signal only from its owner.
    bus.connect(saver.service, saver.path, saver.service, QStringLiteral("ActiveChanged"), this, slot);
    auto* watcher = new QDBusServiceWatcher(saver.service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this, source] { queryActive(source); });
    // A saver that leaves the bus while active sends no further change; without this its source
    // would stay true and the screen would go on counting as locked.
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this, source] { set(source, false); });
    // Covers a saver that is already running, since serviceRegistered tells only of later
    // arrivals.
    queryActive(source);
}

void ScreenLock::queryActive(Source source)
{
    const ScreenSaverAddress saver = address(source);
    const QDBusMessage call =
        QDBusMessage::createMethodCall(saver.service, saver.path, saver.service, QStringLiteral("GetActive"));
    whenAnswered(this, m_options.sessionBus.asyncCall(call, kCallTimeoutMs),
                 [this, source](const QDBusPendingCall& answer) {
                     const QDBusPendingReply<bool> reply = answer;
                     if (!reply.isError())
                         set(source, reply.value());
                 });
}

void ScreenLock::freedesktopActiveChanged(bool active)
{
    set(FreedesktopScreenSaver, active);
}

void ScreenLock::gnomeActiveChanged(bool active)
{
    set(GnomeScreenSaver, active);
}

void ScreenLock::set(Source source, bool locked)
{
    // Example: Logind turns true and lockedChanged(true) goes out; GnomeScreenSaver turns true and
    // nothing is emitted; Logind turns false and the result is still true; only when
    // GnomeScreenSaver clears as well does lockedChanged(false) follow.
    m_sources[source] = locked;
    const bool any = std::any_of(std::begin(m_sources), std::end(m_sources), [](bool value) { return value; });
    if (any == m_locked)
        return;
    // Stored before the signal, so a slot that calls isLocked() reads the new value.
    m_locked = any;
    Q_EMIT lockedChanged(any);
}
