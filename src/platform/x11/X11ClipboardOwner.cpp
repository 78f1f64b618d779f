/*
 * Owns one X selection and serves it from an Xlib event loop on its own thread. Public calls that
 * need the thread queue a closure in m_work, write the eventfd and wait on a future; the loop
 * drains the queue, handles X events, drops stale transfers and sleeps in poll. Taking ownership
 * has two steps: own() appends nothing to a property, and the PropertyNotify that brings the
 * server's time completes it. The activity is shared with callers under m_mutex.
 */
#include "X11ClipboardOwner.h"

#include "platform/x11/X11PropertyData.h"
#include "platform/x11/XlibErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <vector>

namespace {

using Clock = Pasteboard::Clock;
using namespace std::chrono_literals;

constexpr auto kCallTimeout = 2s;
constexpr auto kTransferTimeout = 5s; // an INCR requestor that stops reading is dropped

} // namespace

// State of the owner thread. The constructor fills it before the thread starts and the destructor
// takes it apart after the join, so its fields need no lock; wakeups is atomic because callers
// read it meanwhile.
struct X11ClipboardOwner::Thread {
    // An own() waiting for its time stamp. Until that comes, content is unchanged and requests
    // still get the old items.
    struct PendingOwn {
        Pasteboard::Snapshot items;
        std::function<void(bool)> done;
    };
    // One large item on its way to one requestor, found again by window and property. It holds its
    // data itself, so new content or a lost selection does not disturb it.
    struct Transfer {
        Window requestor = None;
        Atom property = None;
        Atom type = None;
        int format = 8;
        QByteArray data; // wire form
        qsizetype sent = 0;
        bool lastSent = false; // the empty chunk that ends it went out
        Clock::time_point lastActivity;
    };

    Display* display = nullptr;
    Window window = None;
    int wake = -1;
    qsizetype chunkSize = 0; // larger items go in INCR chunks of this size
    Atom selection = None, targets = None, timestamp = None, incr = None, stampProperty = None,
         clipboardManager = None, saveTargets = None, saveProperty = None;
    std::function<void(const std::function<void(Pasteboard::Activity&)>&)> update; // of the shared activity

    Pasteboard::Snapshot content;
    Time ownTime = CurrentTime;
    bool owned = false;
    std::deque<PendingOwn> pendingOwns;
    std::vector<Transfer> transfers;
    std::function<void(bool)> handover;
    bool stopping = false;
    std::atomic<int> wakeups = 0;

    Atom atom(const QByteArray& name) const { return XInternAtom(display, name.constData(), False); }
    // A request answered; a data target's answer is a read of our content by the requestor.
    void served(const XSelectionRequestEvent& request)
    {
        // TARGETS and TIMESTAMP only probe the selection: they move lastServed but do not count as
        // reads.
        const bool read = request.target != targets && request.target != timestamp;
        update([&](Pasteboard::Activity& a) {
            a.lastServed = Clock::now();
            if (!read)
                return;
            a.reads.append({.requestor = quint32(request.requestor), .at = *a.lastServed});
            if (a.reads.size() > Pasteboard::Activity::KeptReads)
                a.reads.removeFirst();
        });
    }
    // For an INCR chunk: the read itself was recorded by serve() when the transfer was announced.
    void served() { update([](Pasteboard::Activity& a) { a.lastServed = Clock::now(); }); }
    // content and ownTime stay as they are; owned alone makes answer() refuse.
    void lose()
    {
        owned = false;
        update([](Pasteboard::Activity& a) { a.owned = false; });
    }

    // The property holding a list of atoms: TARGETS' answer, SAVE_TARGETS' request.
    void setAtoms(Window on, Atom property, const std::vector<long>& atoms) const
    {
        // Xlib takes format 32 data as an array of long, even where a long has 64 bits, hence the
        // vector's element type.
        XChangeProperty(display, on, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
    }
    std::vector<long> contentTargets() const
    {
        std::vector<long> atoms;
        for (const Pasteboard::Item& item : content)
            atoms.push_back(long(atom(item.target)));
        return atoms;
    }

    // Answers one request into the requestor's property; false when the answer is a refusal.
    bool answer(const XSelectionRequestEvent& request, Atom property)
    {
        if (!owned || request.selection != selection)
            return false;
        if (request.target == targets) {
            // Two items give four atoms: TARGETS, TIMESTAMP, then the items' own in their order.
            std::vector<long> atoms{long(targets), long(timestamp)};
            const std::vector<long> data = contentTargets();
            atoms.insert(atoms.end(), data.begin(), data.end());
            setAtoms(request.requestor, property, atoms);
            return true;
        }
        if (request.target == timestamp) {
            const long stamp = long(ownTime);
            XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&stamp), 1);
            return true;
        }
        const auto item = std::find_if(content.cbegin(), content.cend(),
                                       [&](const Pasteboard::Item& i) { return atom(i.target) == request.target; });
        if (item == content.cend())
            return false;
        if (item->data.size() > chunkSize) {
            // The requestor asks for each chunk by deleting the property, so its property events
            // must be selected before the INCR announcement goes out, or the first deletion could
            // be missed.
            XSelectInput(display, request.requestor, PropertyChangeMask);
            const long size = long(item->data.size());
            XChangeProperty(display, request.requestor, property, incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            transfers.push_back({.requestor = request.requestor, .property = property, .type = atom(item->type),
                                 .format = item->format, .data = item->data, .lastActivity = Clock::now()});
            return true;
        }
        int units = 0;
        // XChangeProperty counts elements of the format, not bytes: 12 wire bytes in format 32 are
        // 3 units.
        const QByteArray xlib = X11PropertyData::toXlib(item->format, item->data, &units);
        XChangeProperty(display, request.requestor, property, atom(item->type), item->format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(xlib.constData()), units);
        return true;
    }

    // Each request gets a SelectionNotify, a refused one with the property None, so the requestor
    // need not wait out its own time-out. The property is written before the event goes out, as
    // the event tells the requestor to read it.
    void serve(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        const Atom property = request.property != None ? request.property : request.target; // None: an old client
        XlibErrorTrap trap(display); // the requestor may be gone
        reply.property = answer(request, property) ? property : None;
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        // Counted only when no X error came back, so a requestor that has vanished is not listed
        // as a reader.
        if (trap.sync() == 0 && reply.property != None)
            served(request);
    }

    // The next INCR chunk, the empty one at the end; false when the requestor is gone.
    bool sendChunk(Transfer& transfer)
    {
        // mid() gives what is left, and nothing at the end: with chunks of 262144 bytes, 600000
        // bytes go out as 262144, 262144, 75712 and 0.
        const QByteArray chunk = transfer.data.mid(transfer.sent, chunkSize);
        int units = 0;
        const QByteArray xlib = X11PropertyData::toXlib(transfer.format, chunk, &units);
        XlibErrorTrap trap(display);
        XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, transfer.format,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(xlib.constData()), units);
        transfer.sent += chunk.size();
        transfer.lastSent = chunk.isEmpty();
        transfer.lastActivity = Clock::now();
        served();
        return trap.sync() == 0;
    }

    // Our window's time stamp arrived: the oldest pending ownership takes effect with it.
    void completeOwn(Time time)
    {
        // Each own() causes one change of the stamp property and the events come in order, so this
        // stamp belongs to the front entry.
        PendingOwn pending = std::move(pendingOwns.front());
        pendingOwns.pop_front();
        XSetSelectionOwner(display, selection, window, time);
        // XSetSelectionOwner reports no refusal, and the server ignores a time older than the last
        // change of owner, so the owner is asked for. On failure the earlier content and owned are
        // left alone.
        if (XGetSelectionOwner(display, selection) != window) {
            pending.done(false);
            return;
        }
        content = std::move(pending.items);
        ownTime = time;
        owned = true;
        update([](Pasteboard::Activity& a) {
            ++a.generation;
            a.owned = true;
            a.lastServed.reset();
            a.reads.clear();
        });
        // Answered after the activity is updated, so a caller whose own() returned true already
        // sees the new generation.
        pending.done(true);
    }

    void handle(XEvent& event)
    {
        if (event.type == SelectionRequest) {
            serve(event.xselectionrequest);
        } else if (event.type == SelectionClear) {
            if (event.xselectionclear.selection == selection && event.xselectionclear.window == window)
                lose();
        } else if (event.type == PropertyNotify && event.xproperty.window == window) {
            // Other property changes on our own window, such as the SAVE_TARGETS list, end in this
            // branch and never reach the transfers.
            if (event.xproperty.atom == stampProperty && !pendingOwns.empty())
                completeOwn(event.xproperty.time);
        } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
            // A deletion means the requestor has read what was there. After the announcement or a
            // data chunk the next chunk follows; after the empty one the transfer is over.
            const auto transfer = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
                return t.requestor == event.xproperty.window && t.property == event.xproperty.atom;
            });
            if (transfer != transfers.end() && (transfer->lastSent || !sendChunk(*transfer)))
                transfers.erase(transfer);
        } else if (event.type == SelectionNotify && event.xselection.selection == clipboardManager) {
            // The clipboard manager's answer to the destructor's SAVE_TARGETS; None means it
            // refused. The exchange empties handover first, so it is called once.
            if (handover)
                std::exchange(handover, nullptr)(event.xselection.property != None);
        }
    }

    // Nothing more can come from a failed connection, nor be served or owned on it.
    void connectionFailed()
    {
        // Runs on every pass once the connection has failed, so an own() queued later is also
        // answered false at once instead of timing out.
        transfers.clear();
        for (PendingOwn& pending : std::exchange(pendingOwns, {}))
            pending.done(false);
        if (handover)
            std::exchange(handover, nullptr)(false);
        if (owned)
            lose();
    }

    // Serves until stopped; work comes from the queue, the wake descriptor says there is some.
    void run(const std::function<std::deque<std::function<void()>>()>& takeWork)
    {
        while (!stopping) {
            for (const auto& item : takeWork())
                item();
            // Events that Xlib has already read into its queue no longer make the socket readable,
            // so the queue must be empty before poll sleeps.
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            // A failed connection stays readable for ever: only work wakes the thread then.
            const bool failed = xcb_connection_has_error(XGetXCBConnection(display)) != 0;
            if (failed)
                connectionFailed();
            const Clock::time_point now = Clock::now();
            std::erase_if(transfers, [now](const Transfer& t) { return now - t.lastActivity > kTransferTimeout; });
            // Only a running transfer has a time to keep; without one the thread sleeps until the
            // server or the queue has something.
            std::optional<std::chrono::milliseconds> timeout;
            for (const Transfer& t : transfers) {
                // Rounded up, so poll does not wake just short of the limit: 0.3 ms left becomes 1
                // ms.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(t.lastActivity + kTransferTimeout - now);
                timeout = timeout ? std::min(*timeout, left) : left;
            }
            // The stop item may have run in this very pass with its wake-up already drained;
            // without this check poll could then sleep with nothing to end it.
            if (stopping)
                break;
            pollfd fds[] = {{.fd = wake, .events = POLLIN}, {.fd = ConnectionNumber(display), .events = POLLIN}};
            ::poll(fds, failed ? 1 : 2, timeout ? int(std::max<long>(timeout->count(), 1)) : -1);
            ++wakeups;
            // Drained before the next pass takes the queue. Work is pushed before the descriptor
            // is written, so a wake-up swallowed here leaves no item behind; several writes merge
            // into one.
            eventfd_t drained = 0;
            ::eventfd_read(wake, &drained);
        }
    }
};

X11ClipboardOwner::X11ClipboardOwner(const char* selectionName)
    : m_state(std::make_unique<Thread>())
{
    Thread& s = *m_state;
    s.display = XOpenDisplay(nullptr);
    // Without a display no thread is started, and call() returns false at once.
    if (!s.display)
        return;
    XlibErrorTrap::adopt(s.display);
    // Never mapped: it exists to own the selection and to receive the property events that carry
    // the server's time.
    s.window = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(s.display, s.window, PropertyChangeMask);
    s.selection = s.atom(selectionName);
    s.targets = s.atom("TARGETS");
    s.timestamp = s.atom("TIMESTAMP");
    s.incr = s.atom("INCR");
    s.stampProperty = s.atom("VORLIN_TIMESTAMP");
    s.clipboardManager = s.atom("CLIPBOARD_MANAGER");
    s.saveTargets = s.atom("SAVE_TARGETS");
    s.saveProperty = s.atom("VORLIN_SAVE_TARGETS");
    // XMaxRequestSize counts units of 4 bytes; 4096 bytes are left for the request's own fields,
    // and the mask keeps whole 32-bit elements together. A maximum of 65535 units gives 262140 -
    // 4096 = 258044 bytes, below the cap of 262144.
    s.chunkSize = qsizetype(std::min<long>(XMaxRequestSize(s.display) * 4 - 4096, 256 * 1024)) & ~qsizetype(3);
    XFlush(s.display);
    s.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The change runs under m_mutex, so it must not call activity() or anything else that takes
    // the lock.
    s.update = [this](const std::function<void(Pasteboard::Activity&)>& change) {
        {
            std::lock_guard lock(m_mutex);
            change(m_activity);
        }
        m_changed.notify_all();
    };
    // Started last, as the loop uses all that is set above. It takes the queue whole and runs the
    // items without the lock, so they may call update.
    m_thread = std::thread([this] {
        m_state->run([this] {
            std::lock_guard lock(m_mutex);
            return std::exchange(m_work, {});
        });
    });
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    if (m_thread.joinable()) {
        Thread& s = *m_state;
        // Content of ours dies with us unless the clipboard manager takes a copy.
        call([&s](std::function<void(bool)> done) {
            // Clipboard managers keep CLIPBOARD only.
            if (!s.owned || s.selection != s.atom("CLIPBOARD") || XGetSelectionOwner(s.display, s.clipboardManager) == None) {
                done(false);
                return;
            }
            s.setAtoms(s.window, s.saveProperty, s.contentTargets());
            XConvertSelection(s.display, s.clipboardManager, s.saveTargets, s.saveProperty, s.window, s.ownTime);
            XFlush(s.display);
            // Not answered yet: the manager first reads the list and requests the items like any
            // client, so the loop has to go on serving until its SelectionNotify reaches handle().
            s.handover = std::move(done);
        });
        {
            // Queued only after the handover was answered or timed out, so the loop is still there
            // for the manager until then.
            std::lock_guard lock(m_mutex);
            m_work.push_back([&s] { s.stopping = true; });
        }
        ::eventfd_write(s.wake, 1);
        m_thread.join();
    }
    // Only after the join, as the thread uses the display and the descriptor to its end.
    if (m_state->display)
        XlibErrorTrap::close(m_state->display); // its window too
    if (m_state->wake >= 0)
        ::close(m_state->wake);
}

bool X11ClipboardOwner::call(std::function<void(std::function<void(bool)> done)> work)
{
    if (!m_thread.joinable())
        return false;
    // Shared with the closure, because the caller may give up after kCallTimeout while the work is
    // still pending; a late answer then finds its promise alive.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> result = answer->get_future();
    // A promise throws when set twice; the flag lets the first answer stand and drops later ones.
    auto answered = std::make_shared<std::atomic_flag>();
    std::function<void(bool)> done = [answer, answered](bool value) {
        if (!answered->test_and_set())
            answer->set_value(value);
    };
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back([work = std::move(work), done = std::move(done)] { work(done); });
    }
    ::eventfd_write(m_state->wake, 1);
    // False stands for a refusal and for a time-out alike. Work that timed out is not withdrawn
    // and may still take effect.
    return result.wait_for(kCallTimeout) == std::future_status::ready && result.get();
}

bool X11ClipboardOwner::own(const Pasteboard::Snapshot& items)
{
    // The items are captured by value, since the closure can outlive the caller's reference after
    // a time-out.
    return call([this, items](std::function<void(bool)> done) {
        Thread& s = *m_state;
        s.pendingOwns.push_back({.items = items, .done = std::move(done)});
        // A zero-length append changes nothing but tells us the server's time.
        XChangeProperty(s.display, s.window, s.stampProperty, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XFlush(s.display);
    });
}

void X11ClipboardOwner::release()
{
    call([this](std::function<void(bool)> done) {
        Thread& s = *m_state;
        if (s.owned) {
            // Given up with the time it was taken: if another client has become owner since, the
            // server ignores this and that client keeps the selection.
            XSetSelectionOwner(s.display, s.selection, None, s.ownTime);
            XFlush(s.display);
            s.lose();
        }
        done(true);
    });
}

int X11ClipboardOwner::wakeups() const
{
    return m_state->wakeups;
}

Pasteboard::Activity X11ClipboardOwner::activity()
{
    std::lock_guard lock(m_mutex);
    return m_activity;
}

Pasteboard::Activity X11ClipboardOwner::waitForActivity(const Pasteboard::Activity& seen, Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    // Compares with what the caller last saw, so a change made before this call returns at once;
    // at the deadline the activity is returned as it stands.
    m_changed.wait_until(lock, deadline, [&] { return m_activity != seen; });
    return m_activity;
}
