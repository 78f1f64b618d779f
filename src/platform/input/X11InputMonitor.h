#pragma once

#include "platform/input/InputMonitor.h"

#include <QObject>

#include <memory>

class FunctionKeyReader;
class QThread;
class X11InputReader;

// The InputMonitor of an X11 session. Its input is read and judged on a thread of its own
// ("vorlin.input", X11InputReader: its own Xlib connection, and the evdev reader of Fn moved
// there), which hands the main thread only what a handler wants, a read's worth at a time: a key
// typed into another application with no modifier held wakes nothing but that thread. Event
// times are the server's and the kernel's, so a busy main thread changes no press's length.
//
// Threads: made, used and destroyed on the main thread, where every handler runs;
// expectInjected() may be called from any thread. keyboards() waits for the input thread, which
// never waits for the main thread.
class X11InputMonitor final : public InputMonitor {
public:
    struct Options {
        std::unique_ptr<FunctionKeyReader> functionKeys; // may be null: no Fn
    };

    // Connects to $DISPLAY; without one (or without XInput 2.2) availability() says so and only the
    // evdev reader's Fn arrives.
    explicit X11InputMonitor(Options options);
    ~X11InputMonitor() override;

    Availability availability() const override;
    // Also hands the handlers, before any call queued after this one runs, everything the server
    // had sent before its answer.
    QList<KeyboardInfo> keyboards() override;
    bool isFunctionKeyAvailable() const override;
    bool usesEvdevKeycodes() const override;
    // The window starts when the input thread gets to it; when it ends, what the server has sent
    // by then is read first.
    InjectedKeyGuard::Marker expectInjected(const QList<InjectedKeyGuard::Key>& keys,
                                            std::chrono::milliseconds window) override;

    // How many times the connection has been read so far.
    int reads() const;

private:
    template <typename Work>
    void onInputThread(Work work); // and waits for it

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_inputContext; // lives on the input thread
    std::unique_ptr<X11InputReader> m_reader; // made, used and destroyed there
    // Main thread: as of the events handed over so far.
    Availability m_availability;
    bool m_functionKeyAvailable = false;
    QObject m_context; // main-thread work of this monitor; dropped with it
};
