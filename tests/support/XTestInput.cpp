/*
 * Sends fake key, button and motion events to the X server and reads back which keys are down.
 * Whether m_devices is set decides the path: key() and button() then use the opened devices,
 * otherwise the XTest ones, while moveTo() makes the same call in both cases. These calls use
 * m_display unchecked, so test isConnected() first.
 */
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <cstring>

struct XTestInput::Devices {
    XDevice* keyboard = nullptr;
    XDevice* mouse = nullptr;
};

namespace {

XDevice* openDevice(Display* display, const char* name)
{
    int count = 0;
    XDeviceInfo* devices = XListInputDevices(display, &count);
    XDevice* device = nullptr;
    for (int i = 0; i < count && !device; ++i) {
        // The first device of that name is taken; nullptr comes back when none matches or it
        // cannot be opened.
        if (std::strcmp(devices[i].name, name) == 0)
            device = XOpenDevice(display, devices[i].id);
    }
    if (devices)
        XFreeDeviceList(devices);
    return device;
}

} // namespace

XTestInput::XTestInput(Source source)
    : m_display(XOpenDisplay(nullptr))
{
    if (m_display && source == Source::UserDevices) {
        m_devices = std::make_unique<Devices>();
        m_devices->keyboard = openDevice(m_display, "Xvfb keyboard");
        m_devices->mouse = openDevice(m_display, "Xvfb mouse");
    }
}

XTestInput::~XTestInput()
{
    if (!m_display)
        return;
    if (m_devices && m_devices->keyboard)
        XCloseDevice(m_display, m_devices->keyboard);
    if (m_devices && m_devices->mouse)
        XCloseDevice(m_display, m_devices->mouse);
    XCloseDisplay(m_display);
}

bool XTestInput::isConnected() const
{
    return m_display && (!m_devices || (m_devices->keyboard && m_devices->mouse));
}

int XTestInput::keycode(quint32 keysym)
{
    return XKeysymToKeycode(m_display, keysym);
}

void XTestInput::key(int keycode, bool pressed)
{
    if (m_devices)
        XTestFakeDeviceKeyEvent(m_display, m_devices->keyboard, unsigned(keycode), pressed, nullptr, 0, CurrentTime);
    else
        XTestFakeKeyEvent(m_display, unsigned(keycode), pressed, CurrentTime);
    // XSync() waits until the server has handled the event; False keeps the events already queued
    // on this connection.
    XSync(m_display, False);
}

void XTestInput::tap(int keycode)
{
    key(keycode, true);
    key(keycode, false);
}

void XTestInput::button(int button, bool pressed)
{
    if (m_devices)
        XTestFakeDeviceButtonEvent(m_display, m_devices->mouse, unsigned(button), pressed, nullptr, 0, CurrentTime);
    else
        XTestFakeButtonEvent(m_display, unsigned(button), pressed, CurrentTime);
    XSync(m_display, False);
}

void XTestInput::click(int button)
{
    this->button(button, true);
    this->button(button, false);
}

void XTestInput::moveTo(int x, int y)
{
    // -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSync(m_display, False);
}

bool XTestInput::isKeyDown(int keycode)
{
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    // The keymap has one bit per keycode: 38 is bit 6 of byte 4. The cast keeps a set top bit from
    // being sign-extended.
    return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1;
}
