#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <optional>

struct xcb_connection_t;

// One xcb connection to the display that DISPLAY names, with its default screen's root window.
// X errors come back as missing replies, so a vanished window is simply no answer. Use it on
// one thread at a time.
class X11Connection {
public:
    using Window = uint32_t;
    using Atom = uint32_t;

    // A bare connection to the display and its screen number; check it with
    // xcb_connection_has_error and give it back with xcb_disconnect, as any xcb connection. A
    // server that starts afresh when its last client leaves (Xvfb or Xorg without -noreset) drops
    // the connections made meanwhile, so a dropped one is tried again, up to three times in all.
    // Any thread.
    static xcb_connection_t* open(int* screenNumber);

    X11Connection();
    // After the server has handled every request sent on it.
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Connected, with a root window.
    bool ok() const { return m_root != 0; }
    xcb_connection_t* get() const { return m_connection; }
    Window root() const { return m_root; }
    int screenNumber() const { return m_screenNumber; }

    // The atom of that name; 0 when it does not exist yet, unless `create`.
    Atom atom(const char* name, bool create = false) const;
    // Whether a client owns the selection of that name.
    bool hasSelectionOwner(const char* selection) const { return selectionOwner(selection) != 0; }
    // The window that owns the selection of that name, or of that atom; 0 for none.
    Window selectionOwner(const char* selection) const;
    Window selectionOwner(Atom selection) const;
    // Whether both windows were made by one client (connection): their ids come from the range the
    // server gave it.
    bool isSameClient(Window a, Window b) const;
    // The process id of the client that made the window, as the server knows it (X-Resource 1.2);
    // none for a remote client, a window of the server's own, a window gone, or a server without
    // the extension.
    std::optional<uint32_t> clientProcess(Window window) const;
    // Whether the window is there now.
    bool exists(Window window) const;
    // The window that has the keyboard focus; 0 for none, and when the keys go to the window under
    // the pointer instead (PointerRoot, or the root window).
    Window inputFocus() const;
    // The property's bytes; empty when the window or the property is missing or of another type.
    QByteArray property(Window window, Atom property, Atom type, uint32_t maxLongs = 1 << 20) const;

    // The first item of a property's bytes.
    template <typename T>
    static std::optional<T> first(const QByteArray& bytes)
    {
        if (bytes.size() < qsizetype(sizeof(T)))
            return std::nullopt;
        T value;
        std::memcpy(&value, bytes.constData(), sizeof(T));
        return value;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    Window m_root = 0;
    int m_screenNumber = 0;
};
