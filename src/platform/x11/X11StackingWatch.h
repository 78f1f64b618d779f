#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

// Tells when another window has come in front of one top-level window of ours, a child of the
// root (as an override-redirect window stays; a window manager's frame would hide it from the
// watch). Only a window being shown, moved, resized or restacked can do that, or ours being
// restacked under others (lowered or circulated by another client); the root window's structure
// events report each of these, on an X connection of the watch's own, from the moment the
// constructor returns (it waits for the server), so nothing is asked while the desktop stays as
// it is. After such an event the root's stack is read and `covered` is called when a shown window
// above ours overlaps it, as rectangles (borders included, shapes not looked at). Our own moves
// and resizes start no look, and a hidden window of ours counts as covered by nothing. Without a
// display, or once its connection has failed, it never calls. Made, and its handler called, on the
// main thread.
class X11StackingWatch : public QObject {
    Q_OBJECT
public:
    X11StackingWatch(uint32_t window, std::function<void()> covered, QObject* parent = nullptr);
    ~X11StackingWatch() override;

private:
    struct Connection;
    void readEvents();

    std::unique_ptr<Connection> m_connection;
    std::function<void()> m_covered;
    QSocketNotifier* m_notifier = nullptr; // child
};
