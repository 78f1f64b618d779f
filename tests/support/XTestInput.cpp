#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XTestInput::XTestInput()
    : m_display(XOpenDisplay(nullptr))
{
}

XTestInput::~XTestInput()
{
    if (m_display)
        XCloseDisplay(m_display);
}

int XTestInput::keycode(quint32 keysym)
{
    return XKeysymToKeycode(m_display, keysym);
}

void XTestInput::key(int keycode, bool pressed)
{
    XTestFakeKeyEvent(m_display, unsigned(keycode), pressed, CurrentTime);
    XSync(m_display, False);
}

void XTestInput::tap(int keycode)
{
    key(keycode, true);
    key(keycode, false);
}

void XTestInput::button(int button, bool pressed)
{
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
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSync(m_display, False);
}

bool XTestInput::isKeyDown(int keycode)
{
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1;
}
