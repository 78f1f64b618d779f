#include "X11InputReader.h"

#include "platform/input/BurstPacing.h"
#include "platform/input/FunctionKeyReader.h"
#include "platform/input/HeldKeys.h"
#include "platform/input/VirtualKeyTable.h"
#include "platform/input/X11Keymap.h"
#include "platform/x11/X11Events.h"
#include "platform/x11/XcbOwned.h"
#include "platform/x11/XlibErrorTrap.h"

#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XI2proto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XKBproto.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Synthetic keys come closer together than this, a hand's keys seldom three in a row.
constexpr std::chrono::milliseconds kBurstInterval{10};

// Fn's place in the tracker: beyond X's keycodes, so no X key is ever taken for it.
constexpr int kFunctionKey = VirtualKeyTable::EvdevFunctionKey + VirtualKeyTable::X11KeycodeOffset;

// X's button numbers to the ones of "other" mouse buttons: 1 and 3 are left and right, 4 to 7
// the wheel, 8 and 9 back and forward.
std::optional<int> otherButtonNumber(int button)
{
    if (button == 2)
        return 2;
    if (button >= 8)
        return button - 5;
    return std::nullopt;
}

// A device property's bytes (format 8 or 32 items as the server sends them); empty when missing.
QByteArray deviceProperty(Display* display, int deviceId, const char* name, Atom wantedType)
{
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XIGetProperty(display, deviceId, property, 0, 1024, False, wantedType, &type, &format, &count, &after,
                      &data)
            != Success
        || !data)
        return {};
    QByteArray bytes;
    if (type == wantedType || wantedType == AnyPropertyType) {
        const int itemSize = format == 32 ? int(sizeof(long)) : format / 8;
        bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count) * itemSize);
    }
    XFree(data);
    return bytes;
}

// One request through xcb and its reply: what the server had for us before it is read then.
void roundTrip(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace

using State = InputMonitor::State;
using PressKind = InputMonitor::PressKind;
using KeyEventType = InputMonitor::KeyEventType;
using MouseEventType = InputMonitor::MouseEventType;
using Delivery = X11InputReader::Delivery;

struct X11InputReader::Connection {
    Display* display = nullptr;
    int inputOpcode = 0;
    int xkbEventBase = 0;
    X11Keymap keymap;
    ModifierKeyTracker tracker;
    InjectedKeyGuard injected;
    Window marker = None; // where posters mark their batches (InjectedKeyGuard)
    Atom markAtom = None;
    QSet<int> syntheticDevices; // the XTEST slaves
    xcb_connection_t* events = nullptr; // the display's, once the monitor runs
    std::unique_ptr<QSocketNotifier> notifier;
    BurstPacing pacing{kBurstInterval};
    std::unique_ptr<QTimer> pause; // while it runs, the notifier is off
    EventClock clock;
    std::vector<Delivery> batch; // of the read under way
    QSet<int> deliveredDown; // keys that are no modifier whose press was handed over
    std::optional<InputMonitor::KeyInput> skippedInput; // the latest one not handed over
    std::optional<int> lastInputSource; // of the latest key input handed over

    ~Connection()
    {
        pause.reset();
        notifier.reset();
        if (display)
            XlibErrorTrap::close(display);
    }
};

X11InputReader::X11InputReader(Options options)
    : m_options(std::move(options))
    , m_x(std::make_unique<Connection>())
{
    if (m_options.functionKeys) {
        m_options.functionKeys->setHandlers(
            [this](int sourceId, const InputMonitor::EvdevIdentity& device, bool pressed, Clock::time_point time) {
                handleFunctionKey(sourceId, device, pressed, time);
            },
            [this](int sourceId, bool present) {
                if (!present) {
                    for (const ModifierKeyTracker::Change& change : m_x->tracker.releaseSource(sourceId))
                        deliverChange(change);
                }
                push({.kind = Delivery::Kind::Device, .sourceId = sourceId, .present = present});
                flush();
            });
    }
    connectToServer();
}

X11InputReader::~X11InputReader()
{
    m_options.functionKeys.reset(); // its notifiers are this thread's
}

void X11InputReader::connectToServer()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    m_x->display = display;
    XlibErrorTrap::adopt(display);
    // Events are read through xcb (one read per wake-up, the raw events parsed where they lie),
    // and from before any is selected: Xlib would keep those that come during its round trips for
    // a queue nobody reads. Xlib took the socket while its errors still went to the event queue;
    // one round trip through xcb has it take the socket again with its errors its own, or a failed
    // request with a reply would end the process and a trap would miss the errors of the others.
    XSetEventQueueOwner(display, XCBOwnsEventQueue);
    xcb_connection_t* connection = XGetXCBConnection(display);
    roundTrip(connection);

    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    if (!XQueryExtension(display, "XInputExtension", &m_x->inputOpcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success || major * 100 + minor < 202
        || !XkbQueryExtension(display, nullptr, &m_x->xkbEventBase, &error, &xkbMajor, &xkbMinor)
        || !m_x->keymap.load(display))
        return;

    unsigned char rawMask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(rawMask, XI_RawKeyPress);
    XISetMask(rawMask, XI_RawKeyRelease);
    XISetMask(rawMask, XI_RawButtonPress);
    XISetMask(rawMask, XI_RawButtonRelease);
    unsigned char hierarchyMask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchyMask, XI_HierarchyChanged);
    XIEventMask masks[] = {
        {XIAllMasterDevices, int(sizeof(rawMask)), rawMask},
        {XIAllDevices, int(sizeof(hierarchyMask)), hierarchyMask},
    };
    {
        XlibErrorTrap trap(display);
        XISelectEvents(display, DefaultRootWindow(display), masks, int(std::size(masks)));
        XkbSelectEvents(display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask | XkbModifierBaseMask,
                              XkbModifierLockMask | XkbModifierBaseMask);
        if (const int code = trap.sync()) {
            m_errorCode = code;
            m_state = State::SelectionFailed;
            return;
        }
    }
    m_state = State::Running;
    m_evdevKeycodes = m_x->keymap.usesEvdevKeycodes();
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.event_mask = PropertyChangeMask;
    m_x->marker = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    m_x->markAtom = XInternAtom(display, InjectedKeyGuard::MarkAtom, False);
    // The server's time now, read as soon as it comes: where its clock stands against ours.
    XChangeProperty(display, m_x->marker, m_x->markAtom, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    readInitialState();
    refreshSyntheticDevices();

    m_x->events = connection;
    m_x->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(m_x->notifier.get(), &QSocketNotifier::activated, &m_context,
                     [this] { readPaced(Reading::Once); });
    m_x->pause = std::make_unique<QTimer>();
    m_x->pause->setSingleShot(true);
    m_x->pause->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_x->pause.get(), &QTimer::timeout, &m_context, [this] { readPaced(Reading::Everything); });
    drainSoon();
}

void X11InputReader::readInitialState()
{
    const HeldKeys keys = HeldKeys::query(m_x->display);
    for (int keycode = 8; keycode < 256; ++keycode) {
        const std::optional<quint32> role = m_x->keymap.modifierRole(keycode);
        if (role && keys.isDown(keycode))
            m_x->tracker.press(keycode, *role, ModifierKeyTracker::UnknownSource);
    }
    XkbStateRec state = {};
    if (XkbGetState(m_x->display, XkbUseCoreKbd, &state) == Success)
        m_x->tracker.setCapsLock(state.locked_mods & LockMask);
}

InputMonitor::Availability X11InputReader::availability() const
{
    const State state = m_state;
    return {.state = state, .errorCode = state == State::SelectionFailed ? m_errorCode : 0};
}

bool X11InputReader::isFunctionKeyAvailable() const
{
    return m_options.functionKeys && m_options.functionKeys->isAvailable();
}

bool X11InputReader::usesEvdevKeycodes() const
{
    return m_evdevKeycodes;
}

InjectedKeyGuard::Marker X11InputReader::expectInjected(const QList<InjectedKeyGuard::Key>& keys)
{
    return {.window = m_x->marker, .batch = m_x->injected.expect(keys)};
}

void X11InputReader::forgetInjected(InjectedKeyGuard::BatchId batch)
{
    processPendingEvents(Reading::AllSentSoFar);
    m_x->injected.forget(batch);
}

QList<InputMonitor::KeyboardInfo> X11InputReader::keyboards()
{
    QList<InputMonitor::KeyboardInfo> result = queryKeyboards();
    processPendingEvents(Reading::AllSentSoFar);
    return result;
}

QList<InputMonitor::KeyboardInfo> X11InputReader::queryKeyboards()
{
    using KeyboardInfo = InputMonitor::KeyboardInfo;
    QList<KeyboardInfo> result;
    if (m_state != State::Running)
        return result;
    Display* display = m_x->display;
    {
        XlibErrorTrap trap(display); // a device may vanish between two requests
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
        for (int i = 0; devices && i < count; ++i) {
            if (devices[i].use != XISlaveKeyboard)
                continue;
            KeyboardInfo info{.sourceId = devices[i].deviceid, .name = QString::fromUtf8(devices[i].name)};
            const QByteArray productId = deviceProperty(display, info.sourceId, "Device Product ID", XA_INTEGER);
            if (productId.size() >= qsizetype(2 * sizeof(long))) {
                const auto* items = reinterpret_cast<const long*>(productId.constData());
                info.productId = std::pair(int(items[0]), int(items[1]));
            }
            info.deviceNode = QString::fromUtf8(deviceProperty(display, info.sourceId, "Device Node", XA_STRING));
            info.isXTest = !deviceProperty(display, info.sourceId, "XTEST Device", AnyPropertyType).isEmpty();
            result.append(info);
        }
        if (devices)
            XIFreeDeviceInfo(devices);
    }
    drainSoon(); // the replies' round trips may have queued events the notifier will not see
    return result;
}

void X11InputReader::refreshSyntheticDevices()
{
    m_x->syntheticDevices.clear();
    for (const InputMonitor::KeyboardInfo& keyboard : queryKeyboards()) {
        if (keyboard.isXTest)
            m_x->syntheticDevices.insert(keyboard.sourceId);
    }
}

void X11InputReader::drainSoon()
{
    QMetaObject::invokeMethod(&m_context, [this] { processPendingEvents(); }, Qt::QueuedConnection);
}

void X11InputReader::readPaced(Reading reading)
{
    // Each wake-up costs far more than an event: in a burst the events are left to collect for a
    // while and taken together.
    const BurstPacing::Clock::time_point start = BurstPacing::Clock::now();
    const bool found = processPendingEvents(reading);
    if (!m_x->events)
        return; // the connection failed: nothing is read any more
    const bool pause = m_x->pacing.pauseAfterRead(found, start);
    m_x->notifier->setEnabled(!pause);
    if (pause) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(start + m_x->pacing.interval()
                                                                       - BurstPacing::Clock::now());
        m_x->pause->start(std::max(std::chrono::milliseconds(0), left));
    }
}

bool X11InputReader::processPendingEvents(Reading reading)
{
    xcb_connection_t* connection = m_x->events;
    if (!connection)
        return false;
    ++m_reads;
    // The socket holds only part of what the server has for us when the server had to wait for
    // room in it; a round trip brings in the rest.
    if (reading == Reading::AllSentSoFar)
        roundTrip(connection);
    bool found = false;
    const auto handle = [this, &found](const xcb_generic_event_t& event) {
        found = true;
        handleEvent(&event);
    };
    // After a pause, more than one read's worth may have collected.
    if (reading == Reading::Everything) {
        X11Events::takeAll(connection, handle);
    } else {
        // One read for what woke us (or none when a round trip queued events already), then only
        // what is queued: whatever arrives later wakes the notifier again, so no read comes back
        // empty.
        for (xcb_generic_event_t* event = xcb_poll_for_event(connection); event;
             event = xcb_poll_for_queued_event(connection)) {
            const auto owned = xcbOwned(event);
            handle(*event);
        }
    }
    // A failed connection stays readable for ever: reading on would spin.
    if (m_x->events && xcb_connection_has_error(connection))
        connectionBroken();
    flush();
    return found;
}

void X11InputReader::connectionBroken()
{
    m_state = State::ConnectionBroken;
    m_x->events = nullptr;
    m_x->notifier->setEnabled(false);
    m_x->pause->stop();
    // Their releases will never come.
    const auto changes = m_x->tracker.releaseUnless([](int key) { return key == kFunctionKey; });
    for (const ModifierKeyTracker::Change& change : changes)
        deliverChange(change);
}

int X11InputReader::reads() const
{
    return m_reads;
}

void X11InputReader::handleEvent(const void* received)
{
    const auto& event = *static_cast<const xcb_generic_event_t*>(received);
    const uint8_t type = event.response_type & 0x7f;
    const Clock::time_point readAt = Clock::now();
    if (type == XCB_PROPERTY_NOTIFY) {
        m_x->clock.place(reinterpret_cast<const xcb_property_notify_event_t&>(event).time, readAt);
        return;
    }
    if (type == m_x->xkbEventBase) {
        const auto& xkb = reinterpret_cast<const xkbAnyEvent&>(event);
        if (xkb.xkbType == XkbStateNotify) {
            const auto& state = reinterpret_cast<const xkbStateNotify&>(event);
            handleStateChange(state.lockedMods & LockMask, state.changed & XkbModifierBaseMask, state.baseMods);
        } else if (xkb.xkbType == XkbNewKeyboardNotify || xkb.xkbType == XkbMapNotify) {
            m_x->keymap.load(m_x->display);
            m_evdevKeycodes = m_x->keymap.usesEvdevKeycodes();
        }
        return;
    }
    if (type == XCB_CLIENT_MESSAGE) {
        const auto& mark = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (mark.type == m_x->markAtom && mark.window == m_x->marker && mark.format == 32) {
            const uint32_t* data = mark.data.data32;
            m_x->injected.mark(InjectedKeyGuard::BatchId(data[0]) | InjectedKeyGuard::BatchId(data[1]) << 32,
                               qsizetype(data[2]));
        }
        return;
    }
    if (type != XCB_GE_GENERIC || reinterpret_cast<const xcb_ge_generic_event_t&>(event).extension != m_x->inputOpcode)
        return;
    const auto& raw = reinterpret_cast<const xXIRawEvent&>(event);
    if (raw.evtype == XI_HierarchyChanged) {
        const auto& hierarchy = reinterpret_cast<const xXIHierarchyEvent&>(event);
        // xcb keeps the full sequence number behind the first 32 bytes; the items follow it.
        const auto* info = reinterpret_cast<const xXIHierarchyInfo*>(reinterpret_cast<const char*>(&event)
                                                                     + sizeof(xcb_ge_generic_event_t));
        QList<std::pair<int, bool>> changes;
        for (int i = 0; i < hierarchy.num_info; ++i) {
            if (info[i].flags & (XISlaveRemoved | XIDeviceDisabled))
                changes.append({info[i].deviceid, false});
            else if (info[i].flags & (XISlaveAdded | XIDeviceEnabled))
                changes.append({info[i].deviceid, true});
        }
        for (const auto& [deviceId, present] : changes)
            handleDeviceChange(deviceId, present);
        return;
    }
    const Clock::time_point time = m_x->clock.place(raw.time, readAt);
    if ((raw.evtype == XI_RawKeyPress || raw.evtype == XI_RawKeyRelease) && !(raw.flags & XIKeyRepeat))
        handleRawKey(int(raw.detail), raw.sourceid, raw.evtype == XI_RawKeyPress, time);
    else if (raw.evtype == XI_RawButtonPress || raw.evtype == XI_RawButtonRelease)
        handleRawButton(int(raw.detail), raw.evtype == XI_RawButtonPress, raw.flags & XIPointerEmulated, time);
}

bool X11InputReader::modifierHeld() const
{
    return (m_x->tracker.flags() & ~InputMonitor::CapsLockFlag) != 0;
}

void X11InputReader::push(Delivery delivery)
{
    Connection& x = *m_x;
    if (delivery.kind == Delivery::Kind::Input) {
        x.lastInputSource = delivery.input.sourceId;
        x.skippedInput.reset(); // a newer one
    } else if (x.skippedInput && delivery.kind != Delivery::Kind::Press) { // a press's own input follows it
        // Whatever is handed over is judged by the keyboard last typed on, also a key that was not.
        x.lastInputSource = x.skippedInput->sourceId;
        x.batch.push_back({.kind = Delivery::Kind::Input, .input = *std::exchange(x.skippedInput, std::nullopt)});
    }
    x.batch.push_back(std::move(delivery));
}

void X11InputReader::flush()
{
    if (!m_x->batch.empty() && m_options.post)
        m_options.post({.deliveries = std::exchange(m_x->batch, {}),
                        .availability = availability(),
                        .functionKeyAvailable = isFunctionKeyAvailable()});
}

void X11InputReader::handleRawKey(int keycode, int sourceId, bool pressed, Clock::time_point time)
{
    Connection& x = *m_x;
    if (x.syntheticDevices.contains(sourceId) && x.injected.consume({.keycode = keycode, .pressed = pressed}))
        return;
    const std::optional<quint32> role = x.keymap.modifierRole(keycode);
    const std::optional<quint32> code = x.keymap.virtualCode(keycode);
    // Caps Lock counts with the modifiers: it changes the flags, not what a held combination means.
    const bool modifier = role || code == VirtualKeyTable::CapsLock;
    // Any other key matters only with a modifier held (a shortcut, or the end of a hot key), and
    // its release where its press did.
    const bool pressMattered = !pressed && x.deliveredDown.remove(keycode);
    const bool matters = modifier || modifierHeld() || pressMattered;
    if (pressed && !modifier && matters)
        x.deliveredDown.insert(keycode);
    if (pressed && (matters || m_options.wanted.presses()))
        push({.kind = Delivery::Kind::Press, .press = {.kind = PressKind::Key, .isModifier = modifier, .time = time}});
    const InputMonitor::KeyInput input{.sourceId = sourceId, .pressed = pressed};
    if (matters || m_options.wanted.keyInputs())
        push({.kind = Delivery::Kind::Input, .input = input});
    else // the keyboard last typed on is told only when it changed
        x.skippedInput = x.lastInputSource == sourceId ? std::nullopt : std::optional(input);

    ModifierKeyTracker& tracker = x.tracker;
    if (pressed && role) {
        deliverChange(tracker.press(keycode, *role, sourceId), time);
        return;
    }
    if (!pressed && (role || tracker.holds(keycode))) {
        deliverChange(tracker.release(keycode, sourceId), time);
        return;
    }
    if (!code || *code == VirtualKeyTable::CapsLock) // Caps Lock is the XKB state's to report
        return;
    if (matters || m_options.wanted.keys()) {
        push({.kind = Delivery::Kind::Key,
              .key = {.type = pressed ? KeyEventType::KeyDown : KeyEventType::KeyUp,
                      .keyCode = *code,
                      .modifierFlags = tracker.flags(),
                      .time = time}});
    }
}

void X11InputReader::handleRawButton(int button, bool pressed, bool emulated, Clock::time_point time)
{
    // A press that the server emulates (for a touch, where it sends one) is the user's all the
    // same, but no button of the device's own. Like a key, it matters with a modifier held.
    if (pressed && (modifierHeld() || m_options.wanted.presses()))
        push({.kind = Delivery::Kind::Press, .press = {.kind = PressKind::Button, .time = time}});
    if (emulated)
        return;
    if (const std::optional<int> number = otherButtonNumber(button)) {
        push({.kind = Delivery::Kind::Mouse,
              .mouse = {.type = pressed ? MouseEventType::OtherMouseDown : MouseEventType::OtherMouseUp,
                        .buttonNumber = *number,
                        .time = time}});
    }
}

void X11InputReader::handleDeviceChange(int sourceId, bool present)
{
    if (!present) {
        for (const ModifierKeyTracker::Change& change : m_x->tracker.releaseSource(sourceId))
            deliverChange(change);
    }
    refreshSyntheticDevices();
    push({.kind = Delivery::Kind::Device, .sourceId = sourceId, .present = present});
}

void X11InputReader::handleStateChange(bool capsLock, bool baseModifiersChanged, unsigned baseModifiers)
{
    deliverChange(m_x->tracker.setCapsLock(capsLock));
    const QList<int> held = m_x->tracker.heldKeys();
    const bool holdsXKeys = std::any_of(held.begin(), held.end(), [](int key) { return key != kFunctionKey; });
    if (!baseModifiersChanged || baseModifiers != 0 || !holdsXKeys)
        return;
    const HeldKeys keys = HeldKeys::query(m_x->display);
    const auto changes =
        m_x->tracker.releaseUnless([&keys](int key) { return key == kFunctionKey || keys.isDown(key); });
    for (const ModifierKeyTracker::Change& change : changes)
        deliverChange(change);
}

void X11InputReader::handleFunctionKey(int sourceId, const InputMonitor::EvdevIdentity& device, bool pressed,
                                       Clock::time_point time)
{
    if (pressed)
        push({.kind = Delivery::Kind::Press, .press = {.kind = PressKind::Key, .isModifier = true, .time = time}});
    push({.kind = Delivery::Kind::Input, .input = {.sourceId = sourceId, .evdev = device, .pressed = pressed}});
    ModifierKeyTracker& tracker = m_x->tracker;
    deliverChange(pressed ? tracker.press(kFunctionKey, VirtualKeyTable::Function, sourceId)
                          : tracker.release(kFunctionKey, sourceId),
                  time);
    flush();
}

void X11InputReader::deliverChange(const std::optional<ModifierKeyTracker::Change>& change, Clock::time_point time)
{
    if (change) {
        push({.kind = Delivery::Kind::Key,
              .key = {.type = KeyEventType::FlagsChanged,
                      .keyCode = change->virtualCode,
                      .modifierFlags = change->flags,
                      .time = time}});
    }
}
