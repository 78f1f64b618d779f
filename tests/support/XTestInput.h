#pragma once

#include <QtGlobal>

#include <memory>

typedef struct _XDisplay Display;

// Synthetic input for tests on a connection of its own ("another client"): each call returns
// once the X server has handled it.
//
// From the server's own keyboard and mouse devices (UserDevices: Xvfb's "Xvfb keyboard" and
// "Xvfb mouse", through XTest's device events), input takes the server's path of a real
// keyboard's: it is what the user holds, which a key posted through the XTest devices does not
// hold for the server (a release posted by another client drops it). Tests of held keys press
// them that way. From the XTest devices (the default), input is another program's synthetic keys.
class XTestInput {
public:
    enum class Source { XTestDevices, UserDevices };

    explicit XTestInput(Source source = Source::XTestDevices);
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    // Connected, and for UserDevices both devices found.
    bool isConnected() const;
    // The first keycode that gives the keysym in the current keymap (0 for none).
    int keycode(quint32 keysym);
    void key(int keycode, bool pressed);
    void tap(int keycode);
    void button(int button, bool pressed);
    void click(int button);
    void moveTo(int x, int y);
    // Whether the server holds the key down (any device).
    bool isKeyDown(int keycode);

private:
    struct Devices; // the server's own keyboard and mouse, opened for UserDevices

    Display* m_display = nullptr;
    std::unique_ptr<Devices> m_devices;
};
