#pragma once

#include <QtGlobal>

typedef struct _XDisplay Display;

// Synthetic input for tests, through XTest on a connection of its own ("another client"): each
// call returns once the X server has handled it.
class XTestInput {
public:
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool isConnected() const { return m_display != nullptr; }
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
    Display* m_display = nullptr;
};
